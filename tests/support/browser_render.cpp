/*
 * Turns an SVG file into pixels by having a headless Chromium take a screenshot of a small page
 * that shows it. The caller gets the browser's path from one function and passes it to the other,
 * which writes the page, runs the browser and reads the PNG back. A failed run comes back as a
 * result with its error text set.
 */
#include "support/browser_render.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "support/process.h"
#include "support/temp_dir.h"

namespace img::test {
namespace {

namespace fs = std::filesystem;

std::string onPath(const std::string &program) {
  const char *path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (folder.empty()) continue;
    const fs::path candidate = fs::path(folder) / program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

}  // namespace

// A setting that is not itself an executable path is looked up as a program name on PATH; if that
// fails too, the result is empty and the default names are not tried.
std::string chromiumPath() {
  if (const char *setting = std::getenv("IMG_CHROMIUM"); setting != nullptr && *setting != '\0')
    return access(setting, X_OK) == 0 ? setting : onPath(setting);
  for (const char *name : {"chromium", "chromium-browser"})
    if (std::string found = onPath(name); !found.empty()) return found;
  return {};
}

RenderedSvg renderInChromium(const std::string &chromium, const std::string &svgPath, const std::string &pngPath,
                             int width, int height) {
  TempDir profile;
  const std::string page = profile.file("page.html");
  const std::string size = "width:" + std::to_string(width) + "px;height:" + std::to_string(height) + "px";
  // With no margins or scrollbars and a scale factor of 1, one CSS pixel becomes one PNG pixel.
  writeFile(page, "<!DOCTYPE html><html><head><style>html,body{margin:0;padding:0;background:#fff;"
                  "overflow:hidden}img{display:block;" + size + "}</style></head><body><img src=\"" +
                      fs::absolute(svgPath).string() + "\"></body></html>");
  // A PNG left from an earlier run would otherwise pass the existence check below.
  std::remove(pngPath.c_str());
  std::vector<std::string> command = {
      chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile.file("profile"),
      "--hide-scrollbars", "--force-device-scale-factor=1",
      "--window-size=" + std::to_string(width) + "," + std::to_string(height),
      "--screenshot=" + fs::absolute(pngPath).string(), "file://" + page};
  // This goes in right after the program's name, so it must come before the timeout prefix shifts
  // the list: timeout 120 chromium --no-sandbox and so on.
  if (geteuid() == 0) command.insert(command.begin() + 1, "--no-sandbox");  // its sandbox refuses root
  // A browser that hangs is stopped rather than holding the suite.
  if (const std::string timeout = onPath("timeout"); !timeout.empty())
    command.insert(command.begin(), {timeout, "120"});
  const ProcessResult result = runProcess(command);
  if (result.exitCode != 0 || !fs::exists(pngPath)) {
    RenderedSvg failed;
    failed.error = "chromium failed with status " + std::to_string(result.exitCode) + ": " + result.err.substr(0, 2000);
    return failed;
  }
  return readPng(pngPath);
}

}  // namespace img::test
