/*
 * Splits colour and font values from the profile into the fixed-size fields of an instance.
 * strtok_r cuts the text in place, so a value can be parsed only once; setup.cpp passes a local
 * buffer freshly filled for each key. Names end in copyText, which turns a missing field into an
 * empty text.
 */
#include "filter/setting_values.h"

#include <cstring>

#include "filter/text_field.h"

namespace img::filter {

namespace {

// The number at the start of text (blanks, a sign, decimal digits) taken as its low 8 bits;
// digits beyond 32 bits wrap rather than overflow.
uint8_t lowByteOfNumber(const char *text) {
  while (*text == ' ' || *text == '\t') ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  uint32_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10u + static_cast<uint32_t>(*text - '0');
  // Unsigned arithmetic keeps the wrap defined: "300" gives 44 and "-1" gives 255.
  return static_cast<uint8_t>(negative ? 0u - value : value);
}

}  // namespace

void parseColorValue(char *value, uint8_t (&rgb)[3], char (&name)[IMG_COLOR_NAME_SIZE]) {
  rgb[0] = rgb[1] = rgb[2] = 0;
  static constexpr const char *kSeparators[3] = {"( ,", ", ", ", )"};
  char *state = nullptr;
  char *field = value;
  for (int component = 0; component < 3; ++component, field = nullptr) {
    const char *number = strtok_r(field, kSeparators[component], &state);
    if (number == nullptr) return;
    rgb[component] = lowByteOfNumber(number);
  }
  // With (1, 2, 3), "Red the rest is a comma, a blank, a quote and Red: the blank is the skipped
  // field and Red the name. Without the blank, Red itself would be skipped.
  const char *skipped = strtok_r(nullptr, ",\"", &state);
  const char *text = skipped == nullptr ? nullptr : strtok_r(nullptr, "\"", &state);
  copyText(name, text);
}

void parseFontValue(char *value, char (&face)[IMG_FONT_NAME_SIZE], char (&substitute)[IMG_FONT_NAME_SIZE]) {
  char *state = nullptr;
  char *faceField = strtok_r(value, ",", &state);
  if (faceField == nullptr) return;
  if (faceField[0] == '"') {
    face[0] = '\0';
  } else {
    // strtok_r never returns an empty field, so there is a last character to drop: Arial" becomes
    // Arial.
    faceField[std::strlen(faceField) - 1] = '\0';  // the closing quote
    copyText(face, faceField);
  }
  const char *skipped = strtok_r(nullptr, ",\"", &state);
  const char *text = skipped == nullptr ? nullptr : strtok_r(nullptr, ",\"", &state);
  copyText(substitute, text);
}

}  // namespace img::filter
