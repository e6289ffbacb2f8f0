#include "platform/profile_text.h"

#include <cstring>

namespace img::platform {

namespace {

// Removes every `c` from text, copying it onto itself.
void removeCharacter(char *text, char c) {
  char *out = std::strchr(text, c);
  if (out == nullptr) return;
  for (const char *in = out; *in != '\0'; ++in)
    if (*in != c) *out++ = *in;
  *out = '\0';
}

// The quote pass: a doubled quote stands for one literal quote, a lone quote goes.
void resolveQuotes(char *text) {
  char *out = std::strchr(text, '"');
  if (out == nullptr) return;
  for (const char *in = out; *in != '\0'; ++in) {
    if (*in != '"') {
      *out++ = *in;
    } else if (in[1] == '"') {
      *out++ = '"';
      ++in;
    }
  }
  *out = '\0';
}

}  // namespace

char *CleanProfileLine(char *text, int32_t flags) {
  removeCharacter(text, '\r');
  removeCharacter(text, '\n');
  if ((flags & kKeepQuotes) == 0) resolveQuotes(text);
  if ((flags & kKeepBrackets) == 0) {
    removeCharacter(text, '[');
    removeCharacter(text, ']');
  }
  if (text[0] == ';') text[0] = '\0';
  else if (char *comment = std::strchr(text, ';')) *comment = '\0';
  return TrimProfileText(text, ' ');
}

char *TrimProfileText(char *text, int c) {
  const char ch = static_cast<char>(c);
  const bool once = ch == '"';
  size_t start = 0;
  while (text[start] == ch && text[start] != '\0') {
    ++start;
    if (once) break;
  }
  size_t length = std::strlen(text + start);
  if (start > 0) std::memmove(text, text + start, length + 1);
  // The first remaining character always stays.
  while (length > 1 && text[length - 1] == ch) {
    text[--length] = '\0';
    if (once) break;
  }
  return text;
}

}  // namespace img::platform
