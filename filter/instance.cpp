// The instance record: its layout as hosts read it, the host's structures copied into it,
// and the default settings.
#include <cstddef>
#include <cstring>

#include "filter/text_field.h"
#include "im_gem2/filter.h"

// Offsets hosts and tools rely on when they read these records through GlobalLock.
static_assert(offsetof(FilterInstance, inputFileName) == 4);
static_assert(offsetof(FilterInstance, driverMode) == 8196);
static_assert(offsetof(FilterInstance, profileColorCount) == 8212);
// The 768 bytes up to the names hold 256 colours of three bytes; the 4352 after them hold 256
// names of 17 bytes, terminator included.
static_assert(offsetof(FilterInstance, profilePalette) == 8220);
static_assert(offsetof(FilterInstance, profilePaletteNames) == 8988);
static_assert(offsetof(FilterInstance, fontCount) == 13340);
static_assert(offsetof(FilterInstance, faceNames) == 13344);
static_assert(offsetof(FilterInstance, substituteNames) == 15424);
static_assert(offsetof(FilterInstance, deviceName) == 17504);
static_assert(offsetof(FilterInstance, openParameter) == 17648);
static_assert(offsetof(FilterInstance, hostText1) == 17808);
static_assert(offsetof(FilterInstance, lastError) == 18240);
static_assert(offsetof(FilterInstance, driver) == 18264);
static_assert(offsetof(FilterInstance, profileSection) == 18272);
static_assert(offsetof(FilterInstance, colorTableSource) == 18560);
static_assert(offsetof(FilterInstance, statusBlock) == 18704);
static_assert(offsetof(FilterInstance, hostStreamProc) == 18728);
// The options start right after the eight-byte pointer before them, the order StandInBlock in
// escape_setup.cpp repeats.
static_assert(offsetof(FilterInstance, options) == 18736);
// xCreateSetup allocates exactly this size, and xEscapeSetup takes a smaller block for something
// other than an instance.
static_assert(sizeof(FilterInstance) == 18784);

// The host fills this structure, so a shifted field would make SetInterpretStructure read the
// wrong value.
static_assert(offsetof(InterpretStructure, setupHandle) == 8);
static_assert(offsetof(InterpretStructure, hostDeviceValue) == 16);
static_assert(offsetof(InterpretStructure, hostText1) == 24);
static_assert(offsetof(InterpretStructure, hostText3) == 40);
static_assert(offsetof(InterpretStructure, statusBlock) == 48);
static_assert(offsetof(InterpretStructure, hostStreamContext) == 56);
static_assert(offsetof(InterpretStructure, inputSizeHint) == 64);

static_assert(offsetof(StatusBlock, statusContext) == 8);
static_assert(offsetof(StatusBlock, statusCallback) == 16);
static_assert(offsetof(StatusBlock, inputMemory) == 48);

// Also the stride by which a loader steps from one entry of the table to the next.
static_assert(sizeof(FilterEntry) == 24);
static_assert(offsetof(SharedLibRecord, entryCount) == 8);
static_assert(offsetof(SharedLibRecord, entries) == 16);

namespace {

constexpr int32_t kFileStringId = 9;  // "FILE": colours come from the metafile
constexpr size_t kShortNameInMode = 10;

}  // namespace

extern "C" {

// Ties the instance to one import. The interpret pointer is kept, not copied, so it is good only
// while the host's structure lives. Neither argument is tested here; ImportFile rejects null for
// both first.
void SetInterpretStructure(FilterInstance *instance, InterpretStructure *interpret) {
  instance->driver = nullptr;
  instance->interpret = interpret;
  instance->percentDone = 0;
  instance->statusBlock = interpret->statusBlock;
  instance->hostDeviceValue = interpret->hostDeviceValue;
  // A null text keeps what an earlier call left.
  if (interpret->hostText1 != nullptr) img::copyText(instance->hostText1, interpret->hostText1);
  if (interpret->hostText2 != nullptr) img::copyText(instance->hostText2, interpret->hostText2);
  if (interpret->hostText3 != nullptr) img::copyText(instance->hostText3, interpret->hostText3);
  instance->inputSize = static_cast<int32_t>(interpret->inputSizeHint);
}

// xLoadProfile hands this result on to xCreateSetup, which reads 0 as failure and frees the
// instance, so 1 lets the setup stand.
int tavSetOptions(FilterInstance *) { return 1; }

// Stands in for xLoadProfile when xCreateSetup gets no profile: no section, driver number 0 and
// colours from the metafile.
int xUseDefaultSettings(FilterInstance *instance) {
  instance->profileSection[0] = '\0';
  // The short name (at most 10 characters of it) and ".0": "im_gem.0".
  const size_t nameLength = strnlen(szIM_Filter, kShortNameInMode);
  std::memcpy(instance->driverMode, szIM_Filter, nameLength);
  // Three bytes bring the terminator, which the copy above leaves out: six letters at 0 to 5, then
  // ".0" and its null at 6 to 8. xCreateSetup uppercases szIM_Filter beforehand, so on that path
  // the text is "IM_GEM.0".
  std::memcpy(instance->driverMode + nameLength, ".0", 3);
  LoadString(nullptr, kFileStringId, instance->colorTableSource, sizeof instance->colorTableSource);
  // The same rule as in xLoadProfile, where a source of "FILE" gives size 0 instead of
  // profileColorCount.
  instance->paletteSize = 0;
  return tavSetOptions(instance);
}

}  // extern "C"
