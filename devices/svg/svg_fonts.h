// Font list names ("Swiss:Helvetica Bold", "Roman:Tms Rmn Italic") as CSS fonts.
#pragma once

#include <string>
#include <string_view>

namespace img::svg {

struct CssFont {
  std::string family;  // a font-family list, its names in single quotes where needed
  int weight = 400;    // CSS weight, 700 bold
  bool italic = false;
};

// The name is "Class:Face Style...", the class and the style words optional.
CssFont cssFont(std::string_view fontListName);

}  // namespace img::svg
