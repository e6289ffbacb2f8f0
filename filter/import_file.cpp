// ImportFile: the host's call that converts one metafile.
#include "filter/text_field.h"
#include "im_gem2/driver.h"
#include "im_gem2/filter.h"
#include "im_gem2/gem.h"

// Locks the host's setup handle, stores this call's parameters in the instance behind it and runs
// im_gem on that, whose result goes back to the host unchanged.
extern "C" int ImportFile(void *, const char *openParameter, const char *deviceName,
                          const char *inputFileName, InterpretStructure *interpret) {
  if (interpret == nullptr) return IMG_RESULT_CANNOT_OPEN_INPUT;
  void *handle = interpret->setupHandle;
  auto *instance = static_cast<FilterInstance *>(GlobalLock(handle));
  if (instance == nullptr) return IMG_RESULT_CANNOT_OPEN_INPUT;
  SetInterpretStructure(instance, interpret);
  instance->progressLow = 0;
  instance->progressHigh = 100;
  img::copyText(instance->openParameter, openParameter);
  img::copyText(instance->deviceName, deviceName);
  img::copyText(instance->inputFileName, inputFileName);
  const int result = im_gem(instance);
  // Unlocked only now because instance points into the locked block; the handle is not freed here,
  // which is left to xDestroySetup.
  GlobalUnlock(handle);
  return result;
}
