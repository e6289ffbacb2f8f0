// Writing profiles: setting or deleting a key, deleting a section. The profile is copied line
// by line into a new file, changed on the way, and the new file then takes its place.
#include <sys/stat.h>

#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "im_gem2/platform.h"
#include "im_gem2/profile.h"
#include "im_gem2/tavio.h"
#include "platform/profile_lines.h"
#include "platform/profile_text.h"
#include "platform/replacement_file.h"

namespace {

using img::platform::ProfileLineReader;

// Profile names are held in a path buffer of this size; a longer one is refused.
constexpr size_t kProfilePathSize = 260;

bool equalsIgnoringCase(std::string_view a, const char *b) {
  const size_t length = std::strlen(b);
  if (a.size() != length) return false;
  for (size_t i = 0; i < length; ++i) {
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// The name of a key line as the writer sees it: the text before the first '=', cut at the
// first ';', blanks trimmed.
std::string_view keyNameOf(std::string_view line) {
  std::string_view name = line.substr(0, line.find('='));
  name = name.substr(0, name.find(';'));
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

// The text of a header line or section name, cleaned as headers are.
std::string cleanedHeader(std::string text) {
  text.push_back('\0');
  img::platform::CleanProfileLine(text.data(), img::platform::kCleanHeader);
  text.resize(std::strlen(text.c_str()));
  return text;
}

// Closes a stream when it goes out of scope.
struct StreamCloser {
  void *stream;
  ~StreamCloser() {
    if (stream != nullptr) tavClose(stream);
  }
  void *release() {
    void *s = stream;
    stream = nullptr;
    return s;
  }
};

// The lines of the new profile, written with the old profile's line ending.
class ProfileWriter {
 public:
  explicit ProfileWriter(void *stream) : stream_(stream) {}
  void line(std::string_view text) {
    const int32_t written = tavWriteLine(stream_, text.data(), static_cast<uint32_t>(text.size()));
    if (written < 0 || (!text.empty() && written != static_cast<int32_t>(text.size()))) failed_ = true;
  }
  bool failed() const { return failed_; }

 private:
  void *stream_;
  bool failed_ = false;
};

struct Change {
  const char *key;    // null: delete the section
  const char *value;  // null: delete the key
  std::string section;  // cleaned
  std::string keyLine;  // "key=value" when setting
};

// Copies the profile's lines into the writer, changing the sections of the name. Returns
// whether such a section was met. A key that is set is added at most once: at the end of the
// first such section that lacked it.
bool copyChanging(ProfileLineReader &reader, ProfileWriter &out, const Change &change) {
  bool handled = false;
  bool keyWritten = false;
  std::string line;
  bool more = reader.nextLine(line);
  while (more) {
    if (line.empty() || line[0] != '[' || !equalsIgnoringCase(cleanedHeader(line), change.section.c_str())) {
      out.line(line);
      more = reader.nextLine(line);
      continue;
    }
    handled = true;
    const std::string header = line;
    bool headerWritten = false;
    if (change.key != nullptr && change.value != nullptr) {
      out.line(header);
      headerWritten = true;
    }
    bool matched = false;
    while ((more = reader.nextLine(line)) && (line.empty() || line[0] != '[')) {
      if (change.key == nullptr) continue;  // the whole section goes
      if (equalsIgnoringCase(keyNameOf(line), change.key)) {
        matched = true;
        if (change.value != nullptr) out.line(change.keyLine);
        continue;  // a deleted key's lines go
      }
      // A section whose every line was deleted loses its header too.
      if (!headerWritten) {
        out.line(header);
        headerWritten = true;
      }
      out.line(line);
    }
    if (change.key != nullptr && change.value != nullptr) {
      if (!matched && !keyWritten) out.line(change.keyLine);
      keyWritten = true;
    }
    // The header that ended the section is copied as it is, whatever its name.
    if (more) {
      out.line(line);
      more = reader.nextLine(line);
    }
  }
  return handled;
}

void rewriteProfile(const char *section, const char *key, const char *value, const char *profile) {
  char path[kProfilePathSize];
  const size_t nameLength = strnlen(profile, sizeof path);
  if (nameLength == sizeof path) return;
  std::memcpy(path, profile, nameLength + 1);

  // A profile found only in INIDIR is rewritten there: INIopen puts that path in `path`.
  StreamCloser input{INIopen(path, sizeof path, TAV_OPEN_READ)};
  struct stat existing {};
  // A profile that is there but cannot be read would be lost by rewriting it.
  if (input.stream == nullptr && stat(path, &existing) == 0) return;

  img::platform::ReplacementFile replacement;
  if (!replacement.create(path)) return;
  // The new file is plain and written through a stream of the library's own, never a host's.
  OpenDescriptor adopt{};
  adopt.file = replacement.file();
  StreamCloser output{tavOpen(nullptr, &adopt, TAV_OPEN_ADOPT)};
  if (output.stream == nullptr) return;
  if (input.stream != nullptr) tavSetLineFormat(output.stream, tavGetLineFormat(input.stream));

  Change change{key, value, cleanedHeader(section), {}};
  if (key != nullptr && value != nullptr) change.keyLine = std::string(key) + "=" + value;
  ProfileWriter out(output.stream);
  bool handled = false;
  if (input.stream != nullptr) {
    ProfileLineReader reader(input.stream);
    handled = copyChanging(reader, out, change);
    INIclose(input.release());
  }
  if (!handled && key != nullptr && value != nullptr) {
    out.line("");
    out.line("[" + change.section + "]");
    out.line(change.keyLine);
  }
  const auto *record = static_cast<const StreamRecord *>(GlobalLock(output.stream));
  const bool streamFailed = record == nullptr || record->error != 0;
  GlobalUnlock(output.stream);
  if (tavClose(output.release()) != 0 || streamFailed || out.failed()) return;
  replacement.commit();
}

}  // namespace

extern "C" {

int32_t WritePrivateProfileString(const char *section, const char *key, const char *value, const char *profile) {
  if (section == nullptr || profile == nullptr) return 0;
  try {
    rewriteProfile(section, key, value, profile);
  } catch (const std::bad_alloc &) {
    // Memory ran short: the new file is removed on the way out and the profile stays.
  }
  return 0;
}

int32_t WriteProfileString(const char *section, const char *key, const char *value) {
  return WritePrivateProfileString(section, key, value, IMG_DEFAULT_PROFILE);
}

}  // extern "C"
