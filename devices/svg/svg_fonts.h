// Font looks as CSS font-family lists.
#pragma once

#include <string>

#include "devices/picture/fonts.h"

namespace img::svg {

// The well-known faces and a face's own name, then the generic family; names quoted where CSS
// needs it, a face's own name always.
std::string cssFamily(const picture::FontLook &font);

}  // namespace img::svg
