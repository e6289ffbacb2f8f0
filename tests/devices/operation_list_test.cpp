// The driver's one list of operations: each slot and each name once, every slot of the list
// filled in the driver library's table and no other, and a function of another type than its
// slot's refused at compile time, both when a table is filled and when the filter calls.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "devices/operation_table.h"
#include "im_gem2/driver_call.h"

namespace {

int32_t takesAValue(void *, int32_t) { return 0; }
int32_t takesAColor(void *, const DrvColorRecord *) { return 0; }
int16_t answersIn16Bits(void *, int32_t) { return 0; }

template <int Slot, auto Function>
concept FitsSlot = requires(void **table) { drvSetOperation<Slot>(table, Function); };

static_assert(FitsSlot<DRV_LINE_TYPE, takesAValue>);
static_assert(FitsSlot<DRV_LINE_COLOR, takesAColor>);
static_assert(!FitsSlot<DRV_LINE_COLOR, takesAValue>);
static_assert(!FitsSlot<DRV_LINE_TYPE, takesAColor>);
static_assert(!FitsSlot<DRV_LINE_TYPE, answersIn16Bits>);

template <int Slot, typename... Args>
concept CallableAs = requires(const DriverHandle *driver, Args... args) {
  img::driver::call<Slot>(driver, args...);
};

static_assert(CallableAs<DRV_LINE_TYPE, int32_t>);
static_assert(CallableAs<DRV_LINE_COLOR, const DrvColorRecord *>);
static_assert(!CallableAs<DRV_LINE_COLOR, int32_t>);
static_assert(!CallableAs<DRV_LINE_TYPE>);
static_assert(!CallableAs<DRV_CIRCLE, const DrvPoint *, uint32_t, int32_t>);

struct Listed {
  int slot;
  const char *name;
};

constexpr Listed kListed[] = {
#define IMG_LISTED(slot, SLOT, Type, operation, parameters, arguments) \
  {DRV_##SLOT, DrvOperation<DRV_##SLOT>::name},
    DRV_OPERATIONS(IMG_LISTED)
#undef IMG_LISTED
};

TEST(OperationList, NamesEachSlotAndEachOperationOnce) {
  std::map<int, std::string> bySlot;
  std::map<std::string, int> byName;
  for (const Listed &operation : kListed) {
    EXPECT_GT(operation.slot, 0);
    EXPECT_LT(operation.slot, DRV_TABLE_SIZE);
    EXPECT_TRUE(bySlot.emplace(operation.slot, operation.name).second)
        << operation.name << " shares slot " << operation.slot << " with " << bySlot[operation.slot];
    EXPECT_TRUE(byName.emplace(operation.name, operation.slot).second) << operation.name;
  }
}

TEST(OperationList, TheDriverTableFillsTheListedSlotsAndNoOther) {
  std::map<int, const char *> listed;
  for (const Listed &operation : kListed) listed[operation.slot] = operation.name;
  void **table = img::devices::operationTable();
  for (int slot = 0; slot < DRV_TABLE_SIZE; ++slot)
    EXPECT_EQ(table[slot] != nullptr, listed.contains(slot))
        << "slot " << slot << (listed.contains(slot) ? " " : "") << (listed.contains(slot) ? listed[slot] : "");
}

}  // namespace
