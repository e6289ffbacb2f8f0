// The sizes of the FAT and DIFAT at a container's close, over the whole range of container
// sizes: the plan keeps the first estimate where it gives a valid file and is otherwise a
// fixed point that independent readers accept.
#include <gtest/gtest.h>

#include "storage/close_plan.h"

namespace img::storage {
namespace {

TEST(ClosePlan, EveryContainerSizeGetsTablesThatCoverThemselves) {
  // n: FAT sectors in memory before the marking; the FAT region starts at a sector the FAT in
  // memory already maps (the layer's FAT always maps every sector written so far).
  for (uint32_t n = 1; n <= 33000; n += (n < 600 ? 1 : 37)) {
    for (const uint32_t back : {1u, 2u, 64u, 127u}) {
      const uint32_t first = n * 128 - std::min(back, n * 128 - 2);
      const TablePlan plan = planTables(n, first);
      SCOPED_TRACE(testing::Message() << "n " << n << " first " << first);
      // The FAT maps its own sectors and the DIFAT's, which follow it.
      ASSERT_GE(uint64_t{plan.fatSectors} * 128, uint64_t{first} + plan.fatSectors + plan.difatSectors);
      // The DIFAT lists every FAT sector written.
      ASSERT_GE(109 + uint64_t{plan.difatSectors} * 127, plan.fatSectors);
      // Readers require the DIFAT count the header's FAT count implies.
      ASSERT_EQ(plan.difatSectors, difatSectorsFor(plan.headerFatCount));
      ASSERT_LE(plan.headerFatCount, plan.fatSectors);
      ASSERT_GE(uint64_t{plan.headerFatCount} * 128, uint64_t{first} + plan.fatSectors + plan.difatSectors);
    }
  }
}

TEST(ClosePlan, SmallContainersKeepTheFirstEstimate) {
  // Root alone: 1 FAT sector in memory, the FAT region at sector 2: two FAT sectors written,
  // one counted.
  const TablePlan root = planTables(1, 2);
  EXPECT_EQ(root.fatSectors, 2u);
  EXPECT_EQ(root.difatSectors, 0u);
  EXPECT_EQ(root.headerFatCount, 1u);
  // 108 sectors in memory: 109 written, all listed in the header.
  const TablePlan full = planTables(108, 13802);
  EXPECT_EQ(full.fatSectors, 109u);
  EXPECT_EQ(full.difatSectors, 0u);
  // 109 sectors: 111 written and one DIFAT sector.
  for (const uint32_t first : {13825u, 13952u}) {
    const TablePlan over = planTables(109, first);
    EXPECT_EQ(over.fatSectors, 111u);
    EXPECT_EQ(over.difatSectors, 1u);
  }
}

}  // namespace
}  // namespace img::storage
