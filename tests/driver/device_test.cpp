// Opening and closing the device, and the picture's begin and end, against a test driver.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/driver/test_driver.h"

namespace {

using img::test::makeInstance;
using img::test::TestDriver;
using img::test::TestHost;
using Calls = std::vector<std::string>;

class DeviceTest : public testing::Test {
 protected:
  // The names and the 77 set here reappear in the traced open call, kOpen.
  void SetUp() override {
    instance = makeInstance(&host, &driver);
    std::strcpy(instance->deviceName, "trace");
    std::strcpy(instance->openParameter, "out.txt");
    instance->hostDeviceValue = 77;
  }
  // The codes of the error reports the host received.
  std::vector<int32_t> reported() const {
    // Keeps only the error reports, so the progress message that opening sends does not get into
    // the comparison.
    std::vector<int32_t> codes;
    for (const auto &call : host.calls)
      if (call.kind == IMG_STATUS_ERROR) codes.push_back(call.code);
    return codes;
  }

  // The instance refers to the host and the driver. Declared last, it is destroyed first, while
  // both still exist.
  TestHost host;
  TestDriver driver;
  std::unique_ptr<FilterInstance> instance;
};

const std::string kOpen = "openWorkstation \"trace\" \"out.txt\" 0 77 1";

TEST_F(DeviceTest, OpensAndActivatesAfterAnnouncingTheProgressRange) {
  // Each of the two steps is followed by an error query, and the activation comes only after the
  // first query found nothing.
  EXPECT_EQ(OpenDevice(instance.get()), 0);
  EXPECT_EQ(driver.calls, (Calls{kOpen, "inquireError 1", "activateWorkstation \"trace\"",
                                 "inquireError 1"}));
  // The one message sent is the progress range, 0 to 100, with code -1 and no values.
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.calls[0].kind, 0);
  EXPECT_EQ(host.calls[0].code, -1);
  EXPECT_EQ(host.calls[0].a, 0);
  EXPECT_EQ(host.calls[0].b, 100);
  EXPECT_FALSE(host.calls[0].hasValues);
}

TEST_F(DeviceTest, OpenStatusesDecideWithoutAnErrorQuery) {
  struct Case {
    int32_t status;
    int code;
  };
  // A nonzero open status ends the opening at once: no query, no activation and no close. Status
  // 76 stops there as well but counts as success, so nothing is reported. 0x1FFFF is cut to
  // 0xFFFF, read as -1, and gives 26.
  for (const Case c : {Case{76, 0}, Case{302, 14}, Case{21, 12}, Case{303, 15},
                       Case{0x1FFFF, 26}}) {  // only the low 16 bits count: -1
    driver.calls.clear();
    host.calls.clear();
    driver.openStatus = c.status;
    EXPECT_EQ(OpenDevice(instance.get()), c.code) << c.status;
    EXPECT_EQ(driver.calls, Calls{kOpen}) << c.status;
    EXPECT_EQ(reported(), c.code == 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.code});
  }
}

TEST_F(DeviceTest, APendingErrorAfterOpeningClosesTheWorkstation) {
  // The open itself returns 0, and the error shows only in the query after it. Since the
  // workstation is open by then, it has to be closed again before 65 is returned.
  driver.raiseAfter("openWorkstation", 20);
  EXPECT_EQ(OpenDevice(instance.get()), 65);
  EXPECT_EQ(driver.calls, (Calls{kOpen, "inquireError 1", "closeWorkstation"}));
  EXPECT_EQ(reported(), std::vector<int32_t>{65});
}

TEST_F(DeviceTest, APendingErrorAfterActivationClosesTheWorkstation) {
  // With the detail 269, error 302 gives 9, where the same number as an open status gives 14. The
  // close status 303 would give 15, so the single report of 9 shows that the clean-up does not
  // replace the first error.
  driver.raiseAfter("activateWorkstation", 302, 269);
  driver.closeStatus = 303;  // not used
  EXPECT_EQ(OpenDevice(instance.get()), 9);
  EXPECT_EQ(driver.calls, (Calls{kOpen, "inquireError 1", "activateWorkstation \"trace\"",
                                 "inquireError 1", "closeWorkstation"}));
  EXPECT_EQ(reported(), std::vector<int32_t>{9});
}

TEST_F(DeviceTest, ClosesWithTheCloseStatusWinningOverTheDeactivation) {
  EXPECT_EQ(CloseDevice(instance.get()), 0);
  // No query follows closeWorkstation, because its own return value carries the status.
  EXPECT_EQ(driver.calls, (Calls{"deactivateWorkstation", "inquireError 1", "closeWorkstation"}));
  EXPECT_TRUE(host.calls.empty());

  driver.calls.clear();
  // Both steps fail: 168 gives 25 and the close status 302 gives 14. Both are reported in that
  // order, the workstation is still closed, and the later code is returned.
  driver.raiseAfter("deactivateWorkstation", 168);
  driver.closeStatus = 302;  // detail 2: 14
  EXPECT_EQ(CloseDevice(instance.get()), 14);
  EXPECT_EQ(reported(), (std::vector<int32_t>{25, 14}));
}

TEST_F(DeviceTest, CloseReturnsAPending61WithoutReportingIt) {
  // Error 901 gives 61, which is returned without a message to the host, unlike the 65 from error
  // 20 further down.
  driver.raiseAfter("deactivateWorkstation", 901);
  EXPECT_EQ(CloseDevice(instance.get()), 61);
  EXPECT_TRUE(host.calls.empty());

  host.calls.clear();
  driver.raiseAfter("deactivateWorkstation", 20);
  EXPECT_EQ(CloseDevice(instance.get()), 65);
  EXPECT_EQ(reported(), std::vector<int32_t>{65});
}

TEST_F(DeviceTest, CloseWithoutADriverGives12AndReportsNothing) {
  instance->driver = nullptr;
  EXPECT_EQ(CloseDevice(instance.get()), 12);
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(DeviceTest, PictureBeginsReportTheirDriverErrors) {
  EXPECT_EQ(BeginPic(instance.get(), ""), 0);
  driver.raiseAfter("beginPictureBody", 161);
  EXPECT_EQ(BeginPicBody(instance.get()), 13);
  // The error raised here would give 65 if it were queried, so the result 0 shows that EndPic does
  // not ask.
  driver.raiseAfter("endPicture", 20);
  EXPECT_EQ(EndPic(instance.get()), 0);  // no error check
  EXPECT_EQ(driver.calls, (Calls{"beginPicture \"\"", "inquireError 1", "beginPictureBody",
                                 "inquireError 1", "endPicture"}));
  EXPECT_EQ(reported(), std::vector<int32_t>{13});
}

TEST_F(DeviceTest, SkipsTheOperationsADriverLeavesOut) {
  // With every slot null, each operation is skipped and counts as done, the error query included,
  // so the results are 0.
  std::memset(driver.table, 0, sizeof driver.table);
  EXPECT_EQ(OpenDevice(instance.get()), 0);
  EXPECT_EQ(BeginPic(instance.get(), "x"), 0);
  EXPECT_EQ(CloseDevice(instance.get()), 0);
  EXPECT_TRUE(driver.calls.empty());
}

}  // namespace
