// How many FAT and DIFAT sectors close a new container, and what its header counts.
#pragma once

#include <cstdint>

#include "storage/format.h"

namespace img::storage {

struct TablePlan {
  uint32_t fatSectors;     // FAT sectors written, all marked in the FAT and listed in the DIFAT
  uint32_t difatSectors;   // DIFAT sectors written after them
  uint32_t headerFatCount; // the header's fatSectorCount
};

// `fatInMemory`: FAT sectors in memory before the FAT's own sectors are marked; `firstSector`:
// the sector where the FAT region starts (the DIFAT sectors follow it).
TablePlan planTables(uint32_t fatInMemory, uint32_t firstSector);

// DIFAT sectors that independent readers expect for a header FAT count: enough for the FAT
// sectors past the header's slots.
constexpr uint32_t difatSectorsFor(uint64_t fatCount) {
  return fatCount <= kHeaderDifatSlots
             ? 0
             : static_cast<uint32_t>((fatCount - kHeaderDifatSlots + kDifatEntriesPerSector - 1) / kDifatEntriesPerSector);
}

}  // namespace img::storage
