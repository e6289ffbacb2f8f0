// ImportFile: the host's call that converts one metafile.
#include "filter/text_field.h"
#include "im_gem2/filter.h"

namespace {

constexpr int kInputCannotBeOpened = 7;

// The interpreter's run; until it is part of the library no input can be read.
int runInterpreter(FilterInstance *) { return kInputCannotBeOpened; }

}  // namespace

extern "C" int ImportFile(void *, const char *openParameter, const char *deviceName,
                          const char *inputFileName, InterpretStructure *interpret) {
  if (interpret == nullptr) return kInputCannotBeOpened;
  void *handle = interpret->setupHandle;
  auto *instance = static_cast<FilterInstance *>(GlobalLock(handle));
  if (instance == nullptr) return kInputCannotBeOpened;
  SetInterpretStructure(instance, interpret);
  instance->progressLow = 0;
  instance->progressHigh = 100;
  img::copyText(instance->openParameter, openParameter);
  img::copyText(instance->deviceName, deviceName);
  img::copyText(instance->inputFileName, inputFileName);
  const int result = runInterpreter(instance);
  GlobalUnlock(handle);
  return result;
}
