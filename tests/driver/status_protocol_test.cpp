// The status protocol as a host sees it through a recording callback.
#include <gtest/gtest.h>

#include <vector>

#include "tests/driver/test_driver.h"

namespace {

using img::test::makeInstance;
using img::test::StatusCall;
using img::test::TestDriver;
using img::test::TestHost;

const std::vector<int64_t> kTenZeros(IMG_MESSAGE_VALUES, 0);

// Sends 4 and 5 as recognisable arguments with no values, so a test can tell the forwarded call
// from the question that may follow it.
int gateCall(TestHost &host, int32_t kind, int32_t code) {
  return CallGetSet_Status(host.block.statusCallback, host.block.statusContext, kind, code, 4, 5,
                           0, nullptr);
}

// The result is the answer to the last call made. With answers 1 and 7, progress gets 1, which
// triggers a second call of kind 2 and code 61, and its answer 7 is returned. Only kind 0 with
// code 0 leads to that question.
TEST(StatusGate, AsksQuestion61AfterAWishToStopAndLetsItsAnswerDecide) {
  struct Case {
    int32_t kind, code;
    std::vector<int> answers;
    int result;
    size_t calls;
  };
  const Case cases[] = {
      {0, 0, {0}, 0, 1},      // progress answered 0: no question
      {0, 0, {1, 0}, 0, 2},   // the user goes on
      {0, 0, {1, 7}, 7, 2},   // the user stops
      {0, -1, {5}, 5, 1},     // the range announcement asks nothing
      {1, 0, {1}, 1, 1},      // other kinds yield the answer at once
      {3, 14, {9}, 9, 1},
  };
  for (const auto &c : cases) {
    // A new host for each case starts the scripted answers from the first one again.
    TestHost host;
    host.answers = c.answers;
    EXPECT_EQ(gateCall(host, c.kind, c.code), c.result) << c.kind << "/" << c.code;
    ASSERT_EQ(host.calls.size(), c.calls);
    EXPECT_EQ(host.calls[0].a, 4);
    if (c.calls == 2) {
      const StatusCall &question = host.calls[1];
      EXPECT_EQ(question.kind, 2);
      EXPECT_EQ(question.code, 61);
      // The OR is 0 only if all three fields are 0, so the question does not inherit the 4 and 5
      // of the progress call.
      EXPECT_EQ(question.a | question.b | question.cls, 0);
      EXPECT_EQ(question.values, kTenZeros);
    }
  }
  EXPECT_EQ(CallGetSet_Status(nullptr, 0, 0, 0, 0, 0, 0, nullptr), 0);
}

// Errors travel as kind 3, messages as kind 1 and questions as kind 2. The class depends on the
// code for errors: 14 gives 0, while 9 and 4867 give 1. The question here carries class 2. Values
// the caller leaves out arrive as zeros.
TEST(Reports, CarryKindCodeClassAndTenValues) {
  TestHost host;
  auto instance = makeInstance(&host, nullptr);
  // The text travels as its address inside a 64-bit value, so the test compares the pointer and
  // not the characters.
  static const char kText[] = "name";
  EXPECT_EQ(IMG_TAVGEN_ERROR(instance.get(), 14), 0);
  EXPECT_EQ(IMG_TAVGEN_ERROR(instance.get(), 9), 0);
  EXPECT_EQ(IMG_MESSAGE(instance.get(), 23, 2048, kText), 0);
  EXPECT_EQ(IMG_ASK_YESNO(instance.get(), 57, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10), 0);
  EXPECT_EQ(IMG_TAVGEN_ERROR(instance.get(), 4867), 0);

  ASSERT_EQ(host.calls.size(), 5u);
  struct Expected {
    int32_t kind, code, cls;
    std::vector<int64_t> values;
  };
  const Expected expected[] = {
      {3, 14, 0, kTenZeros},
      {3, 9, 1, kTenZeros},
      {1, 23, 0, {2048, reinterpret_cast<int64_t>(kText), 0, 0, 0, 0, 0, 0, 0, 0}},
      {2, 57, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {3, 4867, 1, kTenZeros},
  };
  for (size_t i = 0; i < host.calls.size(); ++i) {
    const StatusCall &call = host.calls[i];
    EXPECT_EQ(call.kind, expected[i].kind) << i;
    EXPECT_EQ(call.code, expected[i].code) << i;
    EXPECT_EQ(call.cls, expected[i].cls) << i;
    EXPECT_EQ(call.a | call.b, 0) << i;
    EXPECT_EQ(call.values, expected[i].values) << i;
  }
}

TEST(Reports, TurnANonZeroAnswerInto61) {
  TestHost host;
  // The first three reports take these answers in turn. Both 3 and -1 become 61, so the sign does
  // not matter, and 0 stays 0. The err_hand call finds no answer left and gets 0.
  host.answers = {3, 0, -1};
  auto instance = makeInstance(&host, nullptr);
  EXPECT_EQ(IMG_TAVGEN_ERROR(instance.get(), 14), 61);
  EXPECT_EQ(IMG_MESSAGE(instance.get(), 23), 0);
  EXPECT_EQ(IMG_ASK_YESNO(instance.get(), 61), 61);
  int64_t values[IMG_MESSAGE_VALUES] = {};
  EXPECT_EQ(err_hand(instance.get(), 56, 3, values), 0);
  EXPECT_EQ(host.calls.back().cls, 1);
}

TEST(Reports, ANullCallbackTurnsEverythingOff) {
  TestHost host;
  host.block.statusCallback = nullptr;
  TestDriver driver;
  driver.pending = true;
  // Number 20 maps to 65 whatever its detail, which is the result chk_esc gives below.
  driver.error = drvError{20, 0, {}};
  auto instance = makeInstance(&host, &driver);
  instance->lastError = 5;
  EXPECT_EQ(IMG_TAVGEN_ERROR(instance.get(), 14), 0);
  EXPECT_EQ(esc_chk(instance.get()), 0);
  EXPECT_EQ(instance->lastError, 5u);
  // No cancel, but a pending driver error is still found.
  EXPECT_EQ(chk_esc(instance.get()), 65);

  // An instance with no status block behaves like one whose callback is null.
  auto without = makeInstance(nullptr, nullptr);
  EXPECT_EQ(IMG_MESSAGE(without.get(), 23), 0);
  EXPECT_EQ(esc_chk(without.get()), 0);
}

TEST(AbortCheck, ReportsProgressAndCancelsOnlyWhenTheQuestionSaysSo) {
  struct Case {
    std::vector<int> answers;
    int result;
    uint32_t lastError;
  };
  // A confirmed cancel returns 61 and clears lastError. When the user goes on, lastError keeps its
  // 8.
  const Case cases[] = {{{0}, 0, 8}, {{1, 0}, 0, 8}, {{1, 1}, 61, 0}};
  for (const auto &c : cases) {
    TestHost host;
    host.answers = c.answers;
    auto instance = makeInstance(&host, nullptr);
    instance->percentDone = 42;
    instance->lastError = 8;
    EXPECT_EQ(esc_chk(instance.get()), c.result);
    EXPECT_EQ(instance->lastError, c.lastError);
    EXPECT_EQ(host.calls[0].kind, 0);
    EXPECT_EQ(host.calls[0].code, 0);
    // The percentage travels in the first argument, and no value array goes with it.
    EXPECT_EQ(host.calls[0].a, 42);
    EXPECT_FALSE(host.calls[0].hasValues);
  }
}

TEST(AfterRecordCheck, CancelFirstThenAPendingDriverErrorWhichIsReset) {
  TestHost host;
  TestDriver driver;
  driver.pending = true;
  driver.error = drvError{302, 269, {}};
  auto instance = makeInstance(&host, &driver);

  // The first 1 answers the progress report and the second confirms the stop, so chk_esc returns
  // before it reaches the driver. The pending error survives for the next call.
  host.answers = {1, 1};
  EXPECT_EQ(chk_esc(instance.get()), 61);
  EXPECT_TRUE(driver.calls.empty());  // the driver is not asked after a cancel

  host.answers.clear();
  host.calls.clear();
  // Number 302 with detail 269 maps to 9. The reset clears the error, so the following call
  // returns 0.
  EXPECT_EQ(chk_esc(instance.get()), 9);
  EXPECT_EQ(driver.calls, (std::vector<std::string>{"inquireError 1", "resetError"}));
  EXPECT_EQ(chk_esc(instance.get()), 0);
  EXPECT_EQ(host.calls.size(), 2u);  // two progress reports, no error report

  drvError record{};
  driver.pending = true;
  // The 16-bit -1 widens to 0xFFFFFFFF, which lies beyond the listed ranges and gives 26. The
  // caller's record still receives the raw number.
  driver.error = drvError{-1, 0, {}};
  EXPECT_EQ(cgierror(instance.get(), &record), 26);
  EXPECT_EQ(record.errorNumber, -1);
}

TEST(SetErr, StoresTheCode) {
  auto instance = makeInstance(nullptr, nullptr);
  set_err(instance.get(), 23);
  EXPECT_EQ(instance->lastError, 23u);
}

}  // namespace
