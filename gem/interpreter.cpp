// im_gem: the run of one import. Start-up (state, input, driver, device, picture, header,
// picture-wide settings), the record loop, and the shut-down in the reverse order.
#include <cstddef>
#include <cstring>
#include <optional>

#include "driver/default_colors.h"
#include "gem/dispatch.h"
#include "gem/driver_ops.h"
#include "gem/fonts.h"
#include "gem/reports.h"
#include "gem/stream_moves.h"
#include "im_gem2/driver.h"
#include "im_gem2/gem.h"
#include "im_gem2/platform.h"
#include "im_gem2/tavio.h"

namespace img::gem {
namespace {

constexpr uint8_t kEndRecord = 0xFF;
constexpr uint32_t kDefaultColors = img::driver::kDefaultColorCount;

// The shut-down step at which a run continues.
enum class ShutDownFrom { kReleaseBuffers, kEndPicture, kCloseDevice, kCloseDriver, kCloseInput };

int16_t low16(int value) { return static_cast<int16_t>(value); }

// The run's buffers, released together at shut-down step 1.
struct Buffers {
  void *record = nullptr;
  GemState *state = nullptr;
  void release() {
    if_free(&record);
    void *pending = state->pendingElement;
    if_free(&pending);
    state->pendingElement = nullptr;
  }
};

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
  std::memcpy(state->palette, img::driver::DefColTab, sizeof img::driver::DefColTab);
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

// The check after a record: progress and the host's answer, then a pending driver error.
// True when the run ends, with its result.
bool runEndsAfterRecord(GemState *state, int &result) {
  Get_Percent_Tavio(state->stream, state->instance);
  const int r = chk_esc(state->instance);
  if (r == 0) return false;
  if (r != kCancelled) reportError(state->instance, r);
  result = r;
  return true;
}

// The data ended where a record should start: reported, then the run ends with the abort
// check's code (0 when it finds nothing), or with 14 when the stream failed.
int dataEnded(GemState *state, bool streamError) {
  reportError(state->instance, kCannotRead);
  if (streamError) return kCannotRead;
  const int r = chk_esc(state->instance);
  if (r != 0 && r != kCancelled) reportError(state->instance, r);
  return r;
}

// Where the record loop stands after a record, and whether that record was the last one.
struct NextRecord {
  int32_t start;  // where the next record starts, or -1 when the stream cannot tell
  bool cut;       // the record's declared end lies beyond the data: it was the last one read
};

// Places the stream at the record's declared end, so that a record whose parameters its
// handler did not read (or read too many of) leaves the next record intact. A record whose
// declared end lies beyond the data is cut by the end of the data: nothing after it is a
// record, so the stream is placed at the end of the data, for every kind of stream alike.
NextRecord resynchronise(void *stream, int32_t recordStart, const RecordHead &head, int32_t dataEnd) {
  const int32_t position = streamPosition(stream);
  if (recordStart < 0) return {position, false};
  const int64_t end = int64_t{recordStart} + kRecordHeadBytes + recordDataLength(head);
  if (dataEnd >= 0 && end > dataEnd) {
    if (position != dataEnd) moveStreamTo(stream, dataEnd);
    return {dataEnd, true};
  }
  if (position == end || !moveStreamTo(stream, end)) return {position, false};
  return {static_cast<int32_t>(end), false};
}

int recordLoop(GemState *state, uint8_t *buffer) {
  void *stream = state->stream;
  int32_t recordStart = streamPosition(stream);
  const int32_t dataEnd = measuredDataEnd(stream);
  ObjectGroup group;
  for (;;) {
    const int32_t got = tavRead(stream, buffer, 1);
    if (got != 1) return dataEnded(state, got < 0 || streamFailed(stream));

    int result = 0;
    if (buffer[0] == kEndRecord) {
      if (gem_skipdata(stream, 1) != 0) return kSkipFailed;
      return runEndsAfterRecord(state, result) ? result : 0;
    }

    Record record{state, buffer, {}, &group};
    const int32_t head = tavReadStruct(stream, "C3S", &record.head, 1);
    // A head cut short after the opcode byte: the data has ended.
    if (head != 1) return dataEnded(state, head < 0 || streamFailed(stream));

    const Outcome outcome = dispatchRecord(record, buffer[0]);
    if (outcome.endsRun) return outcome.result;
    if (streamFailed(stream)) {
      reportError(state->instance, kCannotRead);
      return kCannotRead;
    }
    const NextRecord next = resynchronise(stream, recordStart, record.head, dataEnd);
    recordStart = next.start;
    if (runEndsAfterRecord(state, result)) return result;
    // A cut record was the last: the run ends as at the end of the data.
    if (next.cut) return dataEnded(state, false);
  }
}

// Where a failed start-up step continues: the shut-down step, and the run's result.
struct Failure {
  ShutDownFrom from;
  int result;
};
Failure failure(FilterInstance *instance, ShutDownFrom from, int code, bool report) {
  if (report) reportError(instance, code);
  return {from, code};
}

// Start-up steps 2 to 23. Null when the records are to be replayed; otherwise where the
// shut-down continues and with which result.
std::optional<Failure> startUp(GemState *state, FilterInstance *instance, Buffers &buffers) {
  state->instance = instance;
  state->inputMemory = instance->statusBlock != nullptr ? instance->statusBlock->inputMemory : nullptr;
  state->stream = gem_open(state, 0);
  if (state->stream == nullptr) return failure(instance, ShutDownFrom::kCloseInput, kCannotOpenInput, true);
  instance->driver = OpenGDSF(nullptr);
  if (instance->driver == nullptr) return failure(instance, ShutDownFrom::kCloseInput, kNoMemory, true);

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

  buffers.record = memalloc(GEM_RECORD_BUFFER_SIZE);
  if (buffers.record != nullptr) state->pendingElement = static_cast<uint8_t *>(memalloc(GEM_RECORD_BUFFER_SIZE));
  if (state->pendingElement == nullptr) {
    buffers.release();
    return failure(instance, ShutDownFrom::kEndPicture, kNoMemory, true);
  }
  DrvPoint extent[2] = {};
  if (get_header(state, extent) != 0)
    return failure(instance, ShutDownFrom::kReleaseBuffers, kBadHeaderOrPrimitive, true);
  beginPictureBody(state, extent);
  return std::nullopt;
}

int run(GemState *state, FilterInstance *instance) {
  Buffers buffers;
  buffers.state = state;
  Failure end{ShutDownFrom::kReleaseBuffers, 0};
  if (const std::optional<Failure> failed = startUp(state, instance, buffers)) {
    end = *failed;
  } else {
    beginFontChoices(state);
    end.result = recordLoop(state, static_cast<uint8_t *>(buffers.record));
    endFontChoices();
  }

  // Shut-down, from the step the run reached.
  int result = end.result;
  switch (end.from) {
    case ShutDownFrom::kReleaseBuffers:
      buffers.release();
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
}  // namespace img::gem

extern "C" int im_gem(FilterInstance *instance) {
  using namespace img::gem;
  if (instance == nullptr) return kCannotOpenInput;
  void *handle = GlobalAlloc(GMEM_MOVEABLE_ZEROINIT, sizeof(GemState));
  auto *state = static_cast<GemState *>(GlobalLock(handle));
  if (state == nullptr) {
    GlobalFree(handle);
    reportError(instance, kNoMemory);
    return kNoMemory;
  }
  const int result = run(state, instance);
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
