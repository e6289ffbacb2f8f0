// The default colour table: entries 0 to 15 of every picture's colour table.
#pragma once

#include <cstdint>

namespace img::driver {

inline constexpr int kDefaultColorCount = 16;

// Red, green, blue of each entry.
inline constexpr uint8_t DefColTab[kDefaultColorCount][3] = {
    {255, 255, 255}, {0, 0, 0},     {255, 0, 0},     {0, 255, 0},
    {0, 0, 255},     {0, 255, 255}, {255, 255, 0},   {255, 0, 255},
    {170, 170, 170}, {85, 85, 85},  {127, 0, 0},     {0, 127, 0},
    {0, 0, 127},     {0, 127, 127}, {127, 127, 0},   {127, 0, 127},
};

}  // namespace img::driver
