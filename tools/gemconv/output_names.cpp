/*
 * Builds output paths and comparison keys purely from text, so the files named need not exist.
 * Each function first tests whether simple string work gives the library's answer and otherwise
 * falls back to std::filesystem. The main program makes a batch's names with pictureName, then
 * passes them through collisionKey to find duplicates before converting.
 */
#include "output_names.h"

#include <filesystem>
#include <string_view>

namespace gemconv {

namespace {

namespace fs = std::filesystem;

std::string byFilesystem(const std::string &input, bool hasFolder, const std::string &folder,
                         const std::string &extension) {
  fs::path name = fs::path(input).filename();
  name.replace_extension(extension);
  if (hasFolder) return (fs::path(folder) / name).string();
  return (fs::path(input).parent_path() / name).string();
}

// A path with nothing to resolve: no empty, "." or ".." component after its first character.
bool plain(std::string_view path) {
  return path.find("//") == std::string_view::npos && path.find("/./") == std::string_view::npos &&
         path.find("/../") == std::string_view::npos && !path.ends_with("/.") && !path.ends_with("/..") &&
         !path.ends_with('/');
}

}  // namespace

std::string pictureName(const std::string &input, bool hasFolder, const std::string &folder,
                        const std::string &extension) {
  const size_t slash = input.rfind('/');
  const std::string_view base = slash == std::string::npos ? std::string_view(input) : std::string_view(input).substr(slash + 1);
  // Names whose file name or folder part std::filesystem reads in its own way go to it.
  if (base.empty() || base == "." || base == ".." || extension.empty() || extension[0] != '.' ||
      input.find("//") != std::string::npos || (hasFolder && folder.empty()))
    return byFilesystem(input, hasFolder, folder, extension);
  // Only the last suffix goes, and a leading dot is not one: "a.tar.gem" with ".svg" gives
  // "a.tar.svg", but ".gem" gives ".gem.svg".
  const size_t dot = base.rfind('.');
  const std::string_view stem = dot == std::string_view::npos || dot == 0 ? base : base.substr(0, dot);
  std::string name;
  if (hasFolder) {
    name.reserve(folder.size() + 1 + stem.size() + extension.size());
    name = folder;
    // back() needs a non-empty folder; an empty one has already gone to byFilesystem.
    if (name.back() != '/') name += '/';
  } else if (slash != std::string::npos) {
    name.assign(input, 0, slash + 1);
  }
  name += stem;
  name += extension;
  return name;
}

std::string collisionKey(const std::string &here, const std::string &output) {
  const fs::path path(output);
  if (!output.empty() && output[0] == '/') {
    if (plain(output)) return output;
    return path.lexically_normal().string();
  }
  std::string joined = here;
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += output;
  // From "/home/a", "out/x.svg" becomes "/home/a/out/x.svg" here, while "../x.svg" must be
  // normalized below to "/home/x.svg".
  if (!here.empty() && here[0] == '/' && !output.empty() && output != "." && output != ".." &&
      !output.starts_with("./") && !output.starts_with("../") && plain(joined))
    return joined;
  // With an empty `here` the key stays relative: "./x.svg" gives "x.svg".
  return (fs::path(here) / path).lexically_normal().string();
}

}  // namespace gemconv
