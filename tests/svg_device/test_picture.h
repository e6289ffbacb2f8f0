// A picture of the svg device with a picture state of its own, set as the operations would
// set it.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "devices/picture_state.h"
#include "devices/svg/svg_picture.h"

namespace img::svg {

// A value as the driver keeps a 16-bit one: its low 16 bits.
inline int16_t low16(int value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }
inline devices::Point statePoint(Point p) { return {low16(p.x), low16(p.y)}; }

// The state lives on the heap, so that a picture can be returned and moved.
struct HeldState {
  std::unique_ptr<devices::PictureState> held = std::make_unique<devices::PictureState>();
};

class TestPicture : private HeldState, public Picture {
 public:
  // The attributes the tests start from: markers at the device's own size, tiles on the
  // auxiliary colour, GEM's shadow offset.
  TestPicture() : TestPicture(Output{}) {}
  // One that writes its document to `output` as it draws.
  explicit TestPicture(Output output) : Picture(*held, std::move(output)) {
    held->marker.size = 0;
    held->fill.transparent = 0;
    held->text.shadowOffset = {0, 50};
  }

  devices::PictureState &state() { return *held; }

  void setExtent(Point first, Point second) {
    held->extent[0] = statePoint(first);
    held->extent[1] = statePoint(second);
  }
  void setScaling(int mode, double millimetresPerUnit) {
    held->scalingMode = mode;
    held->scalingFactor = millimetresPerUnit;
  }
  void setName(std::string_view name) { held->pictureName = name; }
  void setBackground(Rgb color) { held->background = color; }
  void setColors(int first, std::span<const Rgb> colors) {
    for (size_t i = 0; i < colors.size(); ++i)
      if (first + static_cast<long>(i) >= 0 && first + static_cast<long>(i) < devices::PictureState::kColorCount)
        held->colors[static_cast<size_t>(first) + i] = colors[i];
  }
  void setFontList(std::vector<std::string> names) { held->fonts = std::move(names); }
  // As the pattern table keeps it: an entry of a size out of range is none.
  void setPattern(int index, int columns, int rows, std::span<const uint8_t> rowBytes) {
    const auto bytes = static_cast<size_t>(devices::Pattern::byteCount(columns, rows));
    if (bytes == 0 || rowBytes.size() < bytes) return;
    held->patterns[index] = {columns, rows, {rowBytes.begin(), rowBytes.begin() + static_cast<long>(bytes)}};
    patternsChanged();
  }
};

}  // namespace img::svg
