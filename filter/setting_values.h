// The values of a setting's colour and font keys.
#pragma once

#include <cstdint>

#include "im_gem2/filter.h"

namespace img::filter {

// A colour value: "(red, green, blue), "name"" as the lookup returns it (its closing quote
// stripped). The colour becomes (0, 0, 0) and takes each number that is there, in order, as
// its low 8 bits; when one is missing the rest stay 0 and the name is left alone. The name
// is the field after the one that follows the blue value (so it needs the blank after the
// comma), cut to 16 characters; empty when either field is missing. `value` is split in place.
void parseColorValue(char *value, uint8_t (&rgb)[3], char (&name)[IMG_COLOR_NAME_SIZE]);

// A font value: ""face", "substitute"" as the lookup returns it (its opening and closing
// quotes stripped). The face is the text up to the first comma less its last character (the
// closing quote), empty when it begins with a quote; the substitute is the field after the one
// that follows the comma (so it needs the blank), empty when either is missing. Names are cut
// to 64 characters. A value with no field at all leaves both names alone. `value` is split in
// place.
void parseFontValue(char *value, char (&face)[IMG_FONT_NAME_SIZE], char (&substitute)[IMG_FONT_NAME_SIZE]);

}  // namespace img::filter
