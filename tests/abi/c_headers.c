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
    default: return 0;
  }
}
