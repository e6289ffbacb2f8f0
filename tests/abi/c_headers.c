/* Every public header compiles as C; the C compiler's view of the records is measured here
 * and compared with the C++ one. */
#include <stddef.h>

#include "im_gem2.h"
#include "im_gem2/hostutil.h"

size_t img_c_layout(int which) {
  switch (which) {
    case 0: return sizeof(FilterInstance);
    case 1: return offsetof(FilterInstance, options);
    case 2: return sizeof(InterpretStructure);
    case 3: return offsetof(StatusBlock, inputMemory);
    case 4: return sizeof(MemoryHandleHeader);
    case 5: return sizeof(SharedLibRecord);
    case 6: return sizeof(FilterEntry);
    case 7: return sizeof(StreamRecord);
    case 8: return offsetof(StreamRecord, header);
    case 9: return sizeof(OpenDescriptor);
    case 40: return sizeof(ContainerHeader);
    case 41: return sizeof(DirEntry);
    case 42: return offsetof(DirEntry, createdTime);
    case 50: return sizeof(DriverHandle);
    case 51: return offsetof(DriverHandle, table);
    case 52: return sizeof(DrvPoint);
    case 53: return sizeof(drvError);
    case 54: return sizeof(DrvAlignment);
    case 60: return offsetof(FileInformation, itemMask);
    case 70: return sizeof(GemState);
    case 71: return offsetof(GemState, charHeight);
    default: return 0;
  }
}

/* The report macros pad the values given to ten in C as well. */
int img_c_report(void *instance, const char *text) {
  return IMG_TAVGEN_ERROR(instance, 14) + IMG_MESSAGE(instance, 23, 1, text) +
         IMG_ASK_YESNO(instance, 61, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
}
