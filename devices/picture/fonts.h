// Font list names ("Swiss:Helvetica Bold", "Roman:Tms Rmn Italic") as the faces a device asks
// its fonts for: families in order of preference, a weight and a slant.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace img::picture {

struct FontLook {
  // The families to try, first one first: a well-known face's names, or the face's own name,
  // cleaned to characters safe in any font name (empty when nothing is left).
  std::vector<std::string_view> families;
  std::string ownFace;
  // The generic family ("serif", "sans-serif", "monospace", "cursive", "fantasy") last.
  std::string_view generic;
  int weight = 400;  // CSS weights: 400 regular, 700 bold
  bool italic = false;

  bool monospace() const { return generic == "monospace"; }
};

// The name is "Class:Face Style...", the class and the style words optional.
FontLook fontLook(std::string_view fontListName);

}  // namespace img::picture
