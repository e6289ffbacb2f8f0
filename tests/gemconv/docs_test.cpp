// gemconv's manual page renders with man without a warning, and it and the bash completion
// know every option that --help shows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <regex>
#include <set>
#include <string>

#include "gemconv_run.h"

namespace {

using namespace img::test;

const std::string kManualPage = std::string(IMG_SOURCE_DIR) + "/tools/gemconv/gemconv.1";
const std::string kCompletion = std::string(IMG_SOURCE_DIR) + "/tools/gemconv/gemconv.bash";

// The long options --help lists.
std::set<std::string> longOptions() {
  const std::string help = gemconv({"--help"}).out;
  std::set<std::string> options;
  // Lower-case letters only, so the match stops at the "=" in a form such as "--input=memory" and
  // yields "--input". The set drops repeats, so an option mentioned twice in the help is checked
  // once.
  const std::regex option("--[a-z]+");
  for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator(); ++it)
    options.insert(it->str());
  return options;
}

bool haveMan() { return access("/usr/bin/man", X_OK) == 0; }

TEST(GemconvDocs, ManualPageRendersWithoutWarnings) {
  if (!haveMan()) GTEST_SKIP() << "man is not installed (scripts/install-deps.sh installs man-db)";
  ProcessOptions options;
  // An empty MAN_KEEP_FORMATTING counts as unset for man-db, which then strips bold and underline
  // codes from piped output; with them the plain searches below would miss headings and options.
  // The fixed width and locale keep the page the same on each machine.
  options.setEnvironment = {{"MANWIDTH", "80"}, {"LC_ALL", "C.UTF-8"}, {"MAN_KEEP_FORMATTING", ""}};
  const auto page = runProcess({"/usr/bin/man", "--warnings", "-l", kManualPage}, options);
  ASSERT_EQ(page.exitCode, 0) << page.err;
  EXPECT_EQ(page.err, "");  // groff's warnings
  // The line break on both sides means that a heading must stand alone at the left margin; the
  // word inside a sentence does not count.
  for (const char *section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "EXAMPLES"})
    EXPECT_NE(page.out.find(std::string("\n") + section + "\n"), std::string::npos) << section;
  for (const std::string &option : longOptions()) EXPECT_NE(page.out.find(option), std::string::npos) << option;
}

// What the completion offers after the words typed so far.
std::string complete(const std::string &words, const std::string &folder) {
  // Bash's read drops a trailing blank, so the script adds the empty word being completed itself:
  // "gemconv -f " becomes gemconv, -f and "", with COMP_CWORD 2. The typed words travel in the
  // environment, which spares them quoting inside the script.
  const std::string script = "source '" + kCompletion + "'; read -ra COMP_WORDS <<< \"$WORDS\"; "
                             "[[ \"$WORDS\" == *' ' ]] && COMP_WORDS+=(''); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
                             "_gemconv; printf '%s\\n' \"${COMPREPLY[@]}\" | sort";
  ProcessOptions options;
  options.setEnvironment = {{"WORDS", words}};
  options.workingDirectory = folder;
  const auto result = runProcess({"/bin/bash", "-c", script}, options);
  return result.exitCode == 0 ? result.out : "failed: " + result.err;
}

TEST(GemconvDocs, BashCompletion) {
  TempDir dir;
  writeFile(dir.file("a.gem"), "");
  // The upper-case extension must be offered like the lower-case one, while note.txt must not
  // appear.
  writeFile(dir.file("B.GEM"), "");
  writeFile(dir.file("note.txt"), "");
  std::filesystem::create_directory(dir.file("pictures"));
  const std::string folder = dir.path().string();
  EXPECT_EQ(complete("gemconv --fo", folder), "--format\n");
  EXPECT_EQ(complete("gemconv -f ", folder), "pdf\npng\nsvg\ntrace\n");
  // The words are split at blanks only, so "--input=m" arrives as one word, and the answer is the
  // value alone, without "--input=".
  EXPECT_EQ(complete("gemconv --input=m", folder), "memory\n");
  EXPECT_EQ(complete("gemconv --background ", folder), "none\npage\n");
  EXPECT_EQ(complete("gemconv ", folder), "B.GEM\na.gem\npictures\n");  // metafiles and folders
  EXPECT_EQ(complete("gemconv -d ", folder), "pictures\n");
  const std::string all = complete("gemconv --", folder);
  for (const std::string &option : longOptions()) EXPECT_NE(all.find(option + "\n"), std::string::npos) << option;
}

}  // namespace
