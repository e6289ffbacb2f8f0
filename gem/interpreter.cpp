// im_gem: the run of one import. Start-up (state, input, driver, device, picture, header,
// picture-wide settings), the record loop, and the shut-down in the reverse order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "driver/record_check.h"
#include "gem/driver_ops.h"
#include "gem/fonts.h"
#include "gem/run.h"
#include "gem/stream_moves.h"
#include "im_gem2/driver.h"
#include "im_gem2/gem.h"
#include "im_gem2/platform.h"
#include "im_gem2/tavio.h"
#include "tavio/door.h"
#include "tavio/struct_layout.h"

namespace img::gem {
namespace {

constexpr uint8_t kEndRecord = 0xFF;
constexpr uint32_t kDefaultColors = DRV_DEFAULT_COLOR_COUNT;
constexpr uint8_t DefColTab[DRV_DEFAULT_COLOR_COUNT][3] = DRV_DEFAULT_COLORS;

// The record head after the opcode byte, read by the plan of its layout, made at compile time.
constexpr tavio::LayoutPlan kRecordHeadPlan = tavio::planLayout("C3S");
static_assert(kRecordHeadPlan.planned && kRecordHeadPlan.size == sizeof(RecordHead));
// The opcode's low byte and the head after it.
constexpr int32_t kOpcodeAndHeadBytes = 1 + static_cast<int32_t>(kRecordHeadPlan.streamBytes);
static_assert(kOpcodeAndHeadBytes == kRecordHeadBytes);

// tavReadStruct(stream, "C3S", &head, 1): straight from the buffer when it holds the head.
int32_t readRecordHead(void *stream, RecordHead &head) {
  bool bigEndian = false;
  if (const unsigned char *bytes = tavio::takeBuffered(stream, static_cast<int32_t>(kRecordHeadPlan.streamBytes), bigEndian)) {
    tavio::convertPlanned<kRecordHeadPlan>(bytes, &head, bigEndian);
    return 1;
  }
  return tavio::readPlanned(stream, kRecordHeadPlan, &head, 1);
}

// Where the shut-down of a run begins. In full it releases the buffers, ends the picture,
// closes the device, releases the driver library and closes the input, in this order; a run
// that failed before reaching one of them begins after it.
enum class ShutDownFrom { kReleaseBuffers, kEndPicture, kCloseDevice, kCloseDriver, kCloseInput };

int16_t low16(int value) { return static_cast<int16_t>(value); }

void sendDriverSettings(const GemState *state) {
  send<DRV_VDC_TYPE>(state, 0);
  send<DRV_INTEGER_PRECISION>(state, 16);
  send<DRV_INDEX_PRECISION>(state, 16);
  send<DRV_COLOR_INDEX_PRECISION>(state, 16);
  send<DRV_COLOR_PRECISION>(state, 8);
  send<DRV_TEXT_PRECISION>(state, 1);
}

// The colour table: the profile's colours, entries 0 to 15 always the defaults.
void sendColorTable(GemState *state) {
  FilterInstance *instance = state->instance;
  const uint32_t profileColors = instance->paletteSize < 256 ? instance->paletteSize : 256;
  std::memcpy(state->palette, instance->profilePalette, profileColors * 3);
  std::memcpy(state->palette, DefColTab, sizeof DefColTab);
  state->colorCount = static_cast<int16_t>(profileColors > kDefaultColors ? profileColors : kDefaultColors);
  SetColorTable(instance, 0, state->colorCount, &state->palette[0][0]);
}

// The picture's extent, scale and viewport, the picture body, and the defaults every record
// starts from.
void beginPictureBody(GemState *state, DrvPoint extent[2]) {
  FilterInstance *instance = state->instance;
  state->drawMode = GEM_DRAW;
  const uint8_t background[3] = {255, 255, 255};
  SetBackgroundColor(instance, background);
  send<DRV_VDC_EXTENT>(state, static_cast<const DrvPoint *>(extent));
  if (state->unitsPerInch != 0) {
    send<DRV_SCALING_MODE>(state, 1, 25.4 / state->unitsPerInch);  // millimetres per metafile unit
    SetViewport(instance, 0, extent, 1);
  } else {
    SetViewport(instance, 0, extent, 2);
  }
  BeginPicBody(instance);
  send<DRV_TRANSPARENCY>(state, 0);
  send<DRV_EXTRA_ATTRIBUTE_1>(state, 0);
  send<DRV_EXTRA_ATTRIBUTE_2>(state, 0);
  sendColorTable(state);
  const int16_t up = state->coordMode == 2 ? -1000 : 1000;
  const DrvPoint orientation[2] = {point(0, up), point(1000, 0)};
  send<DRV_CHARACTER_ORIENTATION>(state, static_cast<const DrvPoint *>(orientation));
  send<DRV_EDGE_VISIBILITY>(state, 1);
}

// The check after a record, the stream standing at `position`: progress and the host's
// answer, then a pending driver error. 0 when the run goes on; else the run's result.
[[gnu::always_inline]] inline int checkAfterRecordAt(GemState *state, int64_t position,
                                                     img::driver::PercentWindow &percent) {
  const int r = img::driver::checkAfterRecord(state->instance, position, percent);
  if (r != 0 && r != IMG_RESULT_CANCELLED) IMG_TAVGEN_ERROR(state->instance, r);
  return r;
}

// The same, asking the stream where it stands.
[[gnu::always_inline]] inline int checkAfterRecord(GemState *state, img::driver::PercentWindow &percent) {
  return checkAfterRecordAt(state, tavio::position(state->stream), percent);
}

// The data ended where a record should start: reported, then the run ends with the abort
// check's code (0 when it finds nothing), or with 14 when the stream failed.
int dataEnded(GemState *state, bool streamError) {
  IMG_TAVGEN_ERROR(state->instance, IMG_RESULT_READ_FAILED);
  if (streamError) return IMG_RESULT_READ_FAILED;
  const int r = chk_esc(state->instance);
  if (r != 0 && r != IMG_RESULT_CANCELLED) IMG_TAVGEN_ERROR(state->instance, r);
  return r;
}

// Places the stream at a record's declared end, so that a record whose parameters its handler
// did not read (or read too many of) leaves the next record intact. Returns where the next
// record starts; `untouched` tells whether the stream already stood there.
int32_t placeAtRecordEnd(void *stream, int64_t declaredEnd, bool &untouched) {
  const int32_t position = streamPosition(stream);
  untouched = position == declaredEnd;
  if (untouched || !moveStreamTo(stream, declaredEnd)) return position;
  return static_cast<int32_t>(declaredEnd);
}

// Whether asking the stream where it stands involves nobody else (no host procedure), so that
// a position just asked may stand for the next ask.
bool positionIsOwn(void *stream) {
  const tavio::Kind kind = tavio::kindOf(stream, true);
  return kind == tavio::Kind::File || kind == tavio::Kind::Memory;
}

// A record whose declared end lies beyond the data was cut by the end of the data: nothing
// after it is a record, whatever its handler read, for every kind of stream alike. The run
// ends as at the end of the data, with the stream placed there.
int endAfterCutRecord(Run &run) {
  GemState *state = run.state;
  if (streamPosition(state->stream) != run.dataEnd) moveStreamTo(state->stream, run.dataEnd);
  if (const int r = checkAfterRecord(state, run.percent); r != 0) return r;
  return dataEnded(state, false);
}

int recordLoop(Run &run) {
  GemState *state = run.state;
  void *stream = state->stream;
  uint8_t *buffer = run.recordBuffer;
  int32_t recordStart = streamPosition(stream);
  run.dataEnd = measuredDataEnd(stream);
  const int64_t dataLimit = run.dataEnd >= 0 ? run.dataEnd : INT64_MAX;
  const bool dump = std::getenv("IMG_GEM_RECORD_DUMP") != nullptr;
  const bool ownPosition = positionIsOwn(stream);
  for (;;) {
    bool bigEndian = false;
    const unsigned char *buffered = tavio::peekBuffered(stream, kOpcodeAndHeadBytes, bigEndian);
    if (buffered != nullptr && buffered[0] != kEndRecord) [[likely]] {
      // The opcode byte and the head in one go, as the two reads below take them.
      buffer[0] = buffered[0];
      run.opcode = buffered[0];
      tavio::convertPlanned<kRecordHeadPlan>(buffered + 1, &run.head, bigEndian);
      tavio::passBuffered(stream, kOpcodeAndHeadBytes);
    } else {
      const int32_t got = tavRead(stream, buffer, 1);
      if (got != 1) return dataEnded(state, got < 0 || streamFailed(stream));
      if (buffer[0] == kEndRecord) {
        if (gem_skipdata(stream, 1) != 0) return IMG_RESULT_SKIP_FAILED;
        return checkAfterRecord(state, run.percent);
      }
      run.opcode = buffer[0];
      run.head = RecordHead{};
      const int32_t head = readRecordHead(stream, run.head);
      // A head cut short after the opcode byte: the data has ended.
      if (head != 1) return dataEnded(state, head < 0 || streamFailed(stream));
    }
    if (dump) dumpRecord(run, recordStart);

    const Outcome outcome = dispatchRecord(run);
    if (outcome.endsRun) return outcome.result;
    if (streamFailed(stream)) {
      IMG_TAVGEN_ERROR(state->instance, IMG_RESULT_READ_FAILED);
      return IMG_RESULT_READ_FAILED;
    }
    bool untouched = false;
    if (recordStart >= 0) {
      const int64_t declaredEnd = int64_t{recordStart} + kRecordHeadBytes + recordDataLength(run.head);
      if (declaredEnd > dataLimit) return endAfterCutRecord(run);
      recordStart = placeAtRecordEnd(stream, declaredEnd, untouched);
    } else {
      recordStart = streamPosition(stream);
    }
    // The progress needs the position placeAtRecordEnd has just asked, when nothing moved since.
    const int r = ownPosition && untouched ? checkAfterRecordAt(state, recordStart, run.percent)
                                           : checkAfterRecord(state, run.percent);
    if (r != 0) return r;
  }
}

// Where a failed start-up continues: where the shut-down begins, and the run's result.
struct Failure {
  ShutDownFrom from;
  int result;
};
Failure failure(FilterInstance *instance, ShutDownFrom from, int code, bool report) {
  if (report) IMG_TAVGEN_ERROR(instance, code);
  return {from, code};
}

// The start-up after the state is allocated: the input, the driver library, its device and
// the driver's settings, the font list, the picture, the buffers, the header and the
// picture-wide settings. Null when the records are to be replayed; otherwise where the
// shut-down begins and with which result.
std::optional<Failure> startUp(Run &run, FilterInstance *instance) {
  GemState *state = run.state;
  state->instance = instance;
  state->inputMemory = instance->statusBlock != nullptr ? instance->statusBlock->inputMemory : nullptr;
  state->stream = gem_open(state, 0);
  if (state->stream == nullptr) return failure(instance, ShutDownFrom::kCloseInput, IMG_RESULT_CANNOT_OPEN_INPUT, true);
  instance->driver = OpenGDSF(nullptr);
  if (instance->driver == nullptr) return failure(instance, ShutDownFrom::kCloseInput, IMG_RESULT_NO_MEMORY, true);

  send<DRV_HOST_TEXTS>(state, static_cast<const char *>(instance->hostText1),
                       static_cast<const char *>(instance->hostText2), static_cast<const char *>(instance->hostText3));
  // The device and the font list report their own failures.
  if (const int r = OpenDevice(instance); low16(r) != 0) return failure(instance, ShutDownFrom::kCloseDriver, r, false);
  Get_File_Size_Tavio(state->stream, instance);
  sendDriverSettings(state);
  if (instance->fontCount == 0) loadDefaultFonts(instance);
  if (const int r = SetFontList(instance, 0, nullptr); low16(r) != 0)
    return failure(instance, ShutDownFrom::kCloseDevice, r, false);
  BeginPic(instance, "");

  if (!run.allocateBuffers()) return failure(instance, ShutDownFrom::kEndPicture, IMG_RESULT_NO_MEMORY, true);
  DrvPoint extent[2] = {};
  if (get_header(state, extent) != 0)
    return failure(instance, ShutDownFrom::kReleaseBuffers, IMG_RESULT_BAD_HEADER, true);
  beginPictureBody(state, extent);
  return std::nullopt;
}

int runImport(GemState *state, FilterInstance *instance) {
  Run run;
  run.state = state;
  Failure end{ShutDownFrom::kReleaseBuffers, 0};
  if (const std::optional<Failure> failed = startUp(run, instance))
    end = *failed;
  else
    end.result = recordLoop(run);

  int result = end.result;
  switch (end.from) {
    case ShutDownFrom::kReleaseBuffers:
      run.releaseBuffers();
      [[fallthrough]];
    case ShutDownFrom::kEndPicture:
      EndPic(instance);
      [[fallthrough]];
    case ShutDownFrom::kCloseDevice:
      if (const int r = CloseDevice(instance); low16(r) != 0 && result == 0) result = r;
      [[fallthrough]];
    case ShutDownFrom::kCloseDriver:
      CloseGDSF(instance->driver);
      instance->driver = nullptr;
      [[fallthrough]];
    case ShutDownFrom::kCloseInput:
      gem_close(state);
      break;
  }
  return low16(result);
}

}  // namespace

bool Run::allocateBuffers() {
  recordBuffer = static_cast<uint8_t *>(memalloc(GEM_RECORD_BUFFER_SIZE));
  if (recordBuffer != nullptr) state->pendingElement = static_cast<uint8_t *>(memalloc(GEM_RECORD_BUFFER_SIZE));
  if (state->pendingElement != nullptr) return true;
  releaseBuffers();
  return false;
}

void Run::releaseBuffers() {
  void *record = recordBuffer;
  if_free(&record);
  recordBuffer = nullptr;
  void *pending = state->pendingElement;
  if_free(&pending);
  state->pendingElement = nullptr;
}

}  // namespace img::gem

extern "C" int im_gem(FilterInstance *instance) {
  using namespace img::gem;
  if (instance == nullptr) return IMG_RESULT_CANNOT_OPEN_INPUT;
  void *handle = GlobalAlloc(GMEM_MOVEABLE_ZEROINIT, sizeof(GemState));
  auto *state = static_cast<GemState *>(GlobalLock(handle));
  if (state == nullptr) {
    GlobalFree(handle);
    IMG_TAVGEN_ERROR(instance, IMG_RESULT_NO_MEMORY);
    return IMG_RESULT_NO_MEMORY;
  }
  const int result = runImport(state, instance);
  GlobalUnlock(handle);
  GlobalFree(handle);
  return result;
}

// The run's state as hosts and tools read it through GlobalLock.
static_assert(offsetof(GemState, fillStyle) == 16);
static_assert(offsetof(GemState, coordMode) == 18);
static_assert(offsetof(GemState, unitsPerInch) == 22);
static_assert(offsetof(GemState, inputMemory) == 24);
static_assert(offsetof(GemState, fontIndex) == 40);
static_assert(offsetof(GemState, drawMode) == 44);
static_assert(offsetof(GemState, cornerRadius) == 46);
static_assert(offsetof(GemState, edgeVisible) == 62);
static_assert(offsetof(GemState, pendingElement) == 64);
static_assert(offsetof(GemState, charHeight) == 80);
static_assert(offsetof(GemState, palette) == 88);
static_assert(offsetof(GemState, colorCount) == 856);
static_assert(sizeof(GemState) == 864);
