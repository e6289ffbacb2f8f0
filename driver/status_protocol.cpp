// The status protocol with the host: the status gate, reports, the progress report with its
// abort question, and the check the interpreter runs after every record.
#include "driver/status_protocol.h"

#include "driver/record_check.h"

#include <cstdarg>

#include "im_gem2/driver_call.h"
#include "im_gem2/driver.h"

namespace {

StatusCallback callbackOf(const FilterInstance *instance) {
  if (instance == nullptr || instance->statusBlock == nullptr) return nullptr;
  return instance->statusBlock->statusCallback;
}

// CallGetSet_Status's body, and those of esc_chk and chk_esc: hidden, so that the check after
// every record runs them inline (exported functions cannot be inlined into each other).
[[gnu::always_inline]] inline int askHost(StatusCallback callback, uint64_t context, int32_t kind, int32_t code,
                                          int32_t a, int32_t b, int32_t cls, int64_t *args) {
  if (callback == nullptr) return 0;
  const int answer = callback(context, kind, code, a, b, cls, args);
  if (answer == 0) return 0;
  if (kind != IMG_STATUS_PROGRESS || code != 0) return answer;
  // A wish to stop: the answer to the question decides.
  int64_t zeros[IMG_MESSAGE_VALUES] = {};
  return callback(context, IMG_STATUS_QUESTION, IMG_QUESTION_STOP, 0, 0, 0, zeros);
}

[[gnu::always_inline]] inline int askToStop(FilterInstance *instance) {
  const StatusCallback callback = callbackOf(instance);
  if (callback == nullptr) return 0;
  const int answer = askHost(callback, instance->statusBlock->statusContext, IMG_STATUS_PROGRESS, 0,
                             instance->percentDone, 0, 0, nullptr);
  if (answer == 0) return 0;
  instance->lastError = 0;
  return IMG_RESULT_CANCELLED;
}

[[gnu::always_inline]] inline int takePendingError(FilterInstance *instance, drvError *record) {
  uint32_t flag = 0;
  img::driver::call<DRV_INQUIRE_ERROR>(instance, 1, &flag, record);
  if (flag == 0) return 0;
  // A negative number, widened with its sign, falls into the last row of the mapping.
  return maperror(static_cast<uint32_t>(static_cast<int32_t>(record->errorNumber)), record->errorDetail);
}

[[gnu::always_inline]] inline int checkEscape(FilterInstance *instance) {
  if (askToStop(instance) == IMG_RESULT_CANCELLED) return IMG_RESULT_CANCELLED;
  drvError record{};
  const int code = takePendingError(instance, &record);
  if (code != 0) img::driver::call<DRV_RESET_ERROR>(instance);
  return code;
}

// Collects the ten 8-byte values that follow the code and sends the report.
int32_t sendReport(void *instance, int32_t code, int32_t kind, va_list values) {
  // Callers of the variadic functions must pass IMG_MESSAGE_VALUES arguments, each 8 bytes wide.
  // Reading a missing one, or a plain int, is undefined behaviour.
  int64_t block[IMG_MESSAGE_VALUES];
  for (auto &value : block) value = va_arg(values, int64_t);
  return err_hand(static_cast<FilterInstance *>(instance), code, kind, block);
}

}  // namespace

namespace img::driver {

void reportError(FilterInstance *instance, int code) { IMG_TAVGEN_ERROR(instance, code); }

int pendingErrorCode(FilterInstance *instance) {
  drvError record{};
  return cgierror(instance, &record);
}

// Get_Percent_Tavio with the position known, then chk_esc, in one function.
int checkAfterRecord(FilterInstance *instance, int64_t position, PercentWindow &window) {
  if (instance != nullptr) instance->percentDone = window.percentAt(position, instance->inputSize);
  return checkEscape(instance);
}

// p × 100 / size keeps its value q exactly while q × size <= p × 100 < (q + 1) × size, that is
// for the positions from ceil(q × size / 100) up to ceil((q + 1) × size / 100), excluded. An
// input of unknown or no length always gives 100; a position the stream could not tell is
// computed alone.
int32_t PercentWindow::recompute(int64_t position, int32_t inputSize) {
  percent_ = percentRead(position, inputSize);
  size_ = inputSize;
  if (inputSize <= 0) {
    low_ = INT64_MIN;
    high_ = INT64_MAX;
  } else if (position < 0 || position * 100 / inputSize != percent_) {
    low_ = high_ = 0;  // computed anew each time (the percentage does not fit its field)
  } else {
    const int64_t size = inputSize;
    low_ = (int64_t{percent_} * size + 99) / 100;
    high_ = ((int64_t{percent_} + 1) * size + 99) / 100;
  }
  return percent_;
}

}  // namespace img::driver

extern "C" {

int CallGetSet_Status(StatusCallback callback, uint64_t context, int32_t kind, int32_t code,
                      int32_t a, int32_t b, int32_t cls, int64_t *args) {
  return askHost(callback, context, kind, code, a, b, cls, args);
}

int err_hand(FilterInstance *instance, int32_t code, int32_t kind, int64_t *args) {
  const StatusCallback callback = callbackOf(instance);
  if (callback == nullptr) return 0;
  // A callback was found, so the instance and its status block are known to be non-null here.
  const int answer = CallGetSet_Status(callback, instance->statusBlock->statusContext, kind, code,
                                       0, 0, img::driver::classOfCode(code), args);
  // Any nonzero answer becomes IMG_RESULT_CANCELLED, so ask_yesno never returns the host's own
  // value.
  return answer != 0 ? IMG_RESULT_CANCELLED : 0;
}

int32_t tavgen_error(void *instance, int32_t code, ...) {
  va_list values;
  va_start(values, code);
  const int32_t result = sendReport(instance, code, IMG_STATUS_ERROR, values);
  va_end(values);
  return result;
}

int32_t ask_yesno(void *instance, int32_t code, ...) {
  va_list values;
  va_start(values, code);
  const int32_t result = sendReport(instance, code, IMG_STATUS_QUESTION, values);
  va_end(values);
  return result;
}

int32_t message(void *instance, int32_t code, ...) {
  va_list values;
  va_start(values, code);
  const int32_t result = sendReport(instance, code, IMG_STATUS_MESSAGE, values);
  va_end(values);
  return result;
}

void set_err(FilterInstance *instance, int32_t code) {
  if (instance != nullptr) instance->lastError = static_cast<uint32_t>(code);
}

int cgierror(FilterInstance *instance, drvError *record) {
  drvError local{};
  return takePendingError(instance, record != nullptr ? record : &local);
}

int esc_chk(FilterInstance *instance) { return askToStop(instance); }

int chk_esc(FilterInstance *instance) { return checkEscape(instance); }

}  // extern "C"
