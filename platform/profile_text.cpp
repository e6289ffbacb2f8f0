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

namespace img::platform {

namespace {

char foldCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The characters the removal passes of CleanProfileLine keep, in order, for flags 0: CR, LF
// and brackets go; a doubled quote (adjacent once CR and LF are gone) gives one quote, a lone
// quote goes.
class HeaderCharacters {
 public:
  explicit HeaderCharacters(const char *text) : at_(text) {}
  int next() {
    for (;;) {
      const char c = *at_;
      if (c == '\0') return -1;
      ++at_;
      if (c == '\r' || c == '\n' || c == '[' || c == ']') continue;
      if (c != '"') return static_cast<unsigned char>(c);
      const char *after = at_;
      while (*after == '\r' || *after == '\n') ++after;
      if (*after == '"') {
        at_ = after + 1;
        return '"';
      }
    }
  }

 private:
  const char *at_;
};

}  // namespace

bool cleanedHeaderEquals(const char *line, const char *wanted) {
  HeaderCharacters characters(line);
  int c = characters.next();
  if (c == ';') return false;  // a comment line cleans to nothing
  while (c == ' ') c = characters.next();
  size_t matched = 0;
  for (; c >= 0 && c != ';'; c = characters.next()) {
    if (wanted[matched] == '\0') {
      if (c != ' ') return false;  // only blanks, which are trimmed, may follow
    } else if (foldCase(static_cast<char>(c)) == foldCase(wanted[matched])) {
      ++matched;
    } else {
      return false;
    }
  }
  return matched > 0 && wanted[matched] == '\0';
}

}  // namespace img::platform
