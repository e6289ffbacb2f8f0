/*
 * Runs rsvg-convert as a child process and decodes the PNG it writes with libpng's simplified API.
 * Both renderSvg overloads build a command line and pass it through renderWith, which runs it and
 * hands the file to readPng. Failures come back as text in the result, with `rendered` left false.
 * The pixel size of a document is read from its text alone, without rendering.
 */
#include "support/svg_render.h"

#include <png.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

extern char **environ;

namespace img::test {
namespace {

// Runs a program with its arguments (no shell); its exit status, or -1.
int run(std::vector<std::string> arguments) {
  std::vector<char *> argv;
  // The pointers refer to the strings in `arguments`, which is this function's own copy and
  // outlives the spawn call.
  for (auto &a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only standard output is discarded; messages on standard error still reach the test log.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A program ended by a signal has no exit status and gives -1, like one that could not be
  // started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The value of attribute `name` of the document's <svg> element.
std::string rootAttribute(const std::string &document, const std::string &name) {
  size_t root = document.find("<svg");
  if (root == std::string::npos) return {};
  size_t end = document.find('>', root);
  std::string tag = document.substr(root, end - root);
  // The leading space keeps `width` from matching inside `stroke-width`. The 3 added below covers
  // that space, the equals sign and the opening quote.
  size_t at = tag.find(' ' + name + "=\"");
  if (at == std::string::npos) return {};
  at += name.size() + 3;
  return tag.substr(at, tag.find('"', at) - at);
}

// Converts a length to pixels at 96 to the inch: `25.4mm` gives 96, `12px` and `12` give 12. Other
// units such as `%` give -1, and so does text without a number, because strtod then leaves all of
// it as the unit.
double pixels(const std::string &value) {
  if (value.empty()) return -1;
  char *end = nullptr;
  double number = std::strtod(value.c_str(), &end);
  std::string unit = end;
  if (unit.empty() || unit == "px") return number;
  if (unit == "mm") return number / 25.4 * 96;
  return -1;
}

}  // namespace

bool haveRsvgConvert() { return run({"rsvg-convert", "--version"}) == 0; }

PixelSize svgPixelSize(const std::string &document) {
  return {pixels(rootAttribute(document, "width")), pixels(rootAttribute(document, "height"))};
}

RenderedSvg readPng(const std::string &pngPath) {
  RenderedSvg result;
  png_image image;
  std::memset(&image, 0, sizeof image);
  // libpng requires a zeroed structure with its version set before the first call.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, pngPath.c_str())) {
    result.error = std::string("the PNG does not decode: ") + image.message;
    return result;
  }
  // The format is set before the buffer is sized, because PNG_IMAGE_SIZE depends on it; libpng
  // converts whatever the file holds to 8-bit RGBA.
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    result.error = std::string("the PNG does not decode: ") + image.message;
    png_image_free(&image);
    return result;
  }
  result.rendered = true;
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  // Each pixel is compared with the first, so the scan starts at the second one; a one-pixel image
  // stays blank.
  for (size_t i = 4; i + 4 <= pixels.size(); i += 4)
    if (std::memcmp(&pixels[i], &pixels[0], 4) != 0) {
      result.blank = false;
      break;
    }
  result.rgba = std::move(pixels);
  return result;
}

namespace {

RenderedSvg renderWith(std::vector<std::string> command, const std::string &pngPath) {
  // An older PNG at this path would otherwise pass for the result if the program succeeded without
  // writing one.
  std::remove(pngPath.c_str());
  if (int status = run(command); status != 0) {
    RenderedSvg result;
    result.error = "rsvg-convert failed with status " + std::to_string(status);
    return result;
  }
  return readPng(pngPath);
}

}  // namespace

RenderedSvg renderSvg(const std::string &svgPath, const std::string &pngPath, int width) {
  std::vector<std::string> command = {"rsvg-convert", "-o", pngPath, svgPath};
  // Options go right after the program name; a width of 0 or less leaves the scale to
  // rsvg-convert.
  if (width > 0) command.insert(command.begin() + 1, {"-w", std::to_string(width)});
  return renderWith(command, pngPath);
}

RenderedSvg renderSvg(const std::string &svgPath, const std::string &pngPath, int width, int height) {
  return renderWith({"rsvg-convert", "-w", std::to_string(width), "-h", std::to_string(height), "-o", pngPath, svgPath},
                    pngPath);
}

}  // namespace img::test
