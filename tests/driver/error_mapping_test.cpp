// Driver error numbers map to result codes by one table of ranges.
#include <gtest/gtest.h>

#include <cstdint>

#include "im_gem2.h"

namespace {

struct Mapping {
  uint32_t number;
  int32_t detail;
  int code;
};

// Both ends of every row, and the detail that decides 302.
constexpr Mapping kMappings[] = {
    {0, 0, 0},       {1, 0, 26},      {19, 0, 26},    {20, 0, 65},    {21, 0, 12},
    {26, 0, 12},     {27, 0, 26},     {75, 0, 26},    {76, 0, 0},     {77, 0, 26},
    {160, 0, 26},    {161, 0, 13},    {166, 0, 13},   {167, 0, 26},   {168, 0, 25},
    {169, 0, 26},    {299, 0, 26},    {300, 0, 27},   {301, 0, 23},   {302, 269, 9},
    {302, 0, 14},    {302, 2, 14},    {303, 0, 15},   {304, 0, 19},   {305, 0, 19},
    {306, 0, 26},    {900, 0, 26},    {901, 0, 61},   {902, 0, 26},   {65535, 0, 26},
    {0xFFFFFFFFu, 0, 26},  // a negative 16-bit number widened with its sign
    {76, 269, 0},    {20, 2, 65},
};

TEST(MapError, FollowsEveryRowBoundary) {
  for (const auto &m : kMappings)
    EXPECT_EQ(maperror(m.number, m.detail), m.code) << m.number << " detail " << m.detail;
}

}  // namespace
