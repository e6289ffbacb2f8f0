// Sizing the FAT and DIFAT of a new container at close.
//
// The first estimate counts the FAT sectors in memory, room for the entries of the FAT's own
// sectors, and DIFAT sectors once the header's 109 slots are full. It is kept whenever the
// file it gives is valid: the FAT sectors then lie where they were marked, and the header's
// count (the FAT in memory after the marking) agrees with its DIFAT count as readers check.
// Otherwise (a FAT that the marking grew past the estimate, or a count that readers would
// refuse) the counts are recomputed until they are stable, and the header counts every FAT
// sector written.
#include "storage/close_plan.h"

#include <algorithm>

namespace img::storage {

namespace {

// FAT sectors in memory after marking `fatSectors` + `difatSectors` sectors from `first` on.
uint64_t fatAfterMarking(uint64_t inMemory, uint64_t first, uint64_t fatSectors, uint64_t difatSectors) {
  const uint64_t lastMarked = first + fatSectors + difatSectors - 1;
  return std::max(inMemory, lastMarked / kEntriesPerTableSector + 1);
}

}  // namespace

TablePlan planTables(uint32_t fatInMemory, uint32_t firstSector) {
  const uint64_t n = fatInMemory;
  uint64_t total = n + n / kEntriesPerTableSector + 1;
  uint64_t difat = 0;
  if (total > kHeaderDifatSlots) {
    const uint64_t d1 = (total - kHeaderDifatSlots) / kDifatEntriesPerSector + 1;
    total += d1 / kEntriesPerTableSector + 1;
    const uint64_t d2 = (total - kHeaderDifatSlots) / kDifatEntriesPerSector;
    difat = d1 > d2 ? d1 : d2 + 1;
  }
  const uint64_t after = fatAfterMarking(n, firstSector, total, difat);
  if (after <= total && difat == difatSectorsFor(after))
    return {static_cast<uint32_t>(total), static_cast<uint32_t>(difat), static_cast<uint32_t>(after)};

  // Every step raises the count to what the marking needs; it grows by about 1/128 per round,
  // so a few rounds reach the fixed point.
  uint64_t fat = total;
  for (;;) {
    difat = difatSectorsFor(fat);
    const uint64_t needed = fatAfterMarking(n, firstSector, fat, difat);
    if (needed <= fat) break;
    fat = needed;
  }
  return {static_cast<uint32_t>(fat), static_cast<uint32_t>(difat), static_cast<uint32_t>(fat)};
}

}  // namespace img::storage
