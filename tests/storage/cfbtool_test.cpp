// cfbtool: a folder tree packed and unpacked again, listing and cat, and the exit codes of
// its failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "support/cfb_builder.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace img::test {
namespace {

namespace fs = std::filesystem;

// Puts CFBTOOL_PATH in front of the arguments, so tests list just what a user would type after the
// program's name. Tests that need redirections or a limit go through shell() instead.
ProcessResult cfbtool(const std::vector<std::string> &args) {
  std::vector<std::string> argv = {CFBTOOL_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProcess(argv);
}

// The i / 511 term keeps 512-byte sectors from being alike. Since 512 * 7 is a multiple of 256,
// the i * 7 part repeats in each sector; with the extra term, sector 0 starts with seed and sector
// 1 with seed + 1, so swapped or repeated sectors show up in a comparison.
std::string bytesOf(size_t size, char seed) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>(seed + i * 7 + i / 511);
  return s;
}

// Every file and folder below `root`, with the files' bytes.
std::map<std::string, std::string> snapshot(const fs::path &root) {
  std::map<std::string, std::string> out;
  // Folders get a marker in place of bytes, so an empty folder still counts when two snapshots are
  // compared. Keys are relative to root, which lets trees in different places compare equal.
  for (const auto &e : fs::recursive_directory_iterator(root))
    out[fs::relative(e.path(), root).string()] = e.is_directory() ? "<folder>" : readFile(e.path().string());
  return out;
}

TEST(Cfbtool, PackListCatUnpackRoundTrip) {
  TempDir dir;
  const fs::path tree = dir.path() / "tree";
  fs::create_directories(tree / "docs" / "deep");
  fs::create_directories(tree / "empty");
  writeFile((tree / "readme").string(), "hello\n");
  writeFile((tree / "zero").string(), "");
  // 70000 bytes take 137 sectors of 512 bytes, more than the 128 entries one FAT sector holds, so
  // the stream's chain runs over into a second FAT sector.
  writeFile((tree / "docs" / "big.bin").string(), bytesOf(70000, 1));
  // 4096 is the format's mini stream cutoff: a stream of exactly this size is stored in regular
  // sectors, while one a byte shorter goes to the mini stream.
  writeFile((tree / "docs" / "deep" / "edge").string(), bytesOf(4096, 2));
  const std::string container = dir.file("out.cfb");

  const ProcessResult packed = cfbtool({"pack", container, tree.string()});
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  const ProcessResult listed = cfbtool({"list", container});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  // Names of equal length go by their letters, so docs comes before zero, and both before the
  // longer empty. A storage's contents follow its own line at once, which puts docs/deep/edge
  // ahead of docs/big.bin.
  EXPECT_EQ(listed.out,
            "storage          -  docs/\n"
            "storage          -  docs/deep/\n"
            "stream        4096  docs/deep/edge\n"
            "stream       70000  docs/big.bin\n"
            "stream           0  zero\n"
            "storage          -  empty/\n"
            "stream           6  readme\n");  // each storage's children shortest name first
  // The path is spelled DOCS although the folder is docs, because lookup in a container ignores
  // case.
  const ProcessResult cat = cfbtool({"cat", container, "DOCS/big.bin"});
  EXPECT_EQ(cat.exitCode, 0) << cat.err;
  // Comparing inside EXPECT_TRUE keeps a failure from printing 70000 bytes of binary data.
  EXPECT_TRUE(cat.out == bytesOf(70000, 1));

  const ProcessResult unpacked = cfbtool({"unpack", container, (dir.path() / "back").string()});
  ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err;
  EXPECT_EQ(snapshot(dir.path() / "back"), snapshot(tree));
}

TEST(Cfbtool, FailuresHaveTheirExitCodes) {
  TempDir dir;
  fs::create_directories(dir.path() / "tree");
  writeFile((dir.path() / "tree" / "a").string(), "1");
  const std::string container = dir.file("ok.cfb");
  ASSERT_EQ(cfbtool({"pack", container, (dir.path() / "tree").string()}).exitCode, 0);
  writeFile(dir.file("text.txt"), "not a container");
  fs::create_directories(dir.path() / "long");
  // A directory entry has room for 32 UTF-16 units including the terminating zero, so 31
  // characters is the longest name and this one of 32 is one too many.
  writeFile((dir.path() / "long" / std::string(32, 'x')).string(), "1");

  struct Case {
    std::vector<std::string> args;
    int exitCode;
  };
  // The codes group the failures: 1 for a wrong command line, 2 for input that is not there, 3 for
  // a file that is no container, 4 for a path not found inside it, 5 for output that cannot be
  // written and 6 for a name that cannot be stored. In "a/b" the first part exists but is a
  // stream, so nothing can lie below it.
  const Case cases[] = {
      {{}, 1},
      {{"list"}, 1},
      {{"frobnicate", container}, 1},
      {{"list", dir.file("missing.cfb")}, 2},
      {{"list", dir.file("text.txt")}, 3},
      {{"cat", container, "b"}, 4},
      {{"cat", container, "a/b"}, 4},
      {{"pack", dir.file("x.cfb"), dir.file("no-such-folder")}, 2},
      {{"pack", dir.file("no/such/dir/x.cfb"), (dir.path() / "tree").string()}, 5},
      {{"pack", dir.file("long.cfb"), (dir.path() / "long").string()}, 6},
  };
  for (const Case &c : cases) {
    const ProcessResult r = cfbtool(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << testing::PrintToString(c.args) << r.err;
    if (c.exitCode != 0) {
      EXPECT_NE(r.err.find("cfbtool:"), std::string::npos);
    }
  }
  EXPECT_FALSE(fs::exists(dir.file("long.cfb")));  // a failed pack leaves no container
}

// A container with names that need escaping: empty, dots, '/', '%', control bytes, Latin-1.
std::string oddNames(CfbBuilder &b) {
  const uint32_t empty = b.addStorage("");
  const uint32_t inner = b.addStream("\x05Sum", "five");
  const uint32_t dots = b.addStream("..", "up");
  const uint32_t dot = b.addStream(".", "here");
  const uint32_t slash = b.addStream("a/b", "slash");
  const uint32_t percent = b.addStream("50%", "half");
  const uint32_t latin = b.addStream("caf\xE9", "coffee");
  const uint32_t del = b.addStream("x\x7F", "delete");
  // Entry 0 is the root. The listing expected from this container shows the children in the order
  // given here, not shortest name first as after a pack.
  b.chainChildren(0, {empty, dots, dot, slash, percent, latin, del});
  b.chainChildren(empty, {inner});
  return b.build();
}

TEST(Cfbtool, NamesAreShownEscapedAndEveryListedPathExtracts) {
  CfbBuilder b;
  TempDir dir;
  writeFile(dir.file("odd.cfb"), oddNames(b));
  const ProcessResult listed = cfbtool({"list", dir.file("odd.cfb")});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  // Escaping '/' keeps a name apart from a path: the single stream "a/b" shows as a%2Fb. A literal
  // '%' becomes %25 so that it can't be taken for an escape, and the Latin-1 byte E9 comes out as
  // the UTF-8 pair C3 A9.
  const std::string listing =
      "storage          -  %00/\n"
      "stream           4  %00/%05Sum\n"
      "stream           2  %2E%2E\n"
      "stream           4  %2E\n"
      "stream           5  a%2Fb\n"
      "stream           4  50%25\n"
      "stream           6  caf\xC3\xA9\n"
      "stream           6  x%7F\n";
  EXPECT_EQ(listed.out, listing);
  // Some paths differ from the listing in case on purpose: %2e and %7f show that hex digits are
  // accepted in lower case, and CAF that escaped or not, names match without regard to case.
  const std::pair<const char *, const char *> streams[] = {
      {"%00/%05Sum", "five"}, {"%2E%2E", "up"}, {"%2e", "here"}, {"a%2Fb", "slash"},
      {"50%25", "half"}, {"CAF\xC3\xA9", "coffee"}, {"x%7f", "delete"}};
  for (const auto &[path, data] : streams) {
    const ProcessResult cat = cfbtool({"cat", dir.file("odd.cfb"), path});
    EXPECT_EQ(cat.exitCode, 0) << path << cat.err;
    EXPECT_EQ(cat.out, data) << path;
  }
  // Unpacked under the names list shows, inside the folder; packed back to the same names.
  const fs::path out = dir.path() / "out";
  const ProcessResult unpacked = cfbtool({"unpack", dir.file("odd.cfb"), out.string()});
  EXPECT_EQ(unpacked.exitCode, 0) << unpacked.err;
  EXPECT_EQ(readFile((out / "%00" / "%05Sum").string()), "five");
  EXPECT_EQ(readFile((out / "a%2Fb").string()), "slash");
  EXPECT_EQ(readFile((out / "caf\xC3\xA9").string()), "coffee");
  // This count has to be taken before again.cfb is written below. A stream named ".." extracted
  // under its raw name would point out of the folder.
  EXPECT_EQ(snapshot(dir.path()).size(), 10u);  // odd.cfb, out/ and its 8 entries: nothing outside
  ASSERT_EQ(cfbtool({"pack", dir.file("again.cfb"), out.string()}).exitCode, 0);
  const ProcessResult again = cfbtool({"list", dir.file("again.cfb")});
  // Pack orders the children anew, so the two listings are compared as multisets of lines; a
  // repeated line would still have to appear as often in both.
  std::multiset<std::string> before, after;
  std::string line;
  for (std::istringstream in(listing); std::getline(in, line);) before.insert(line);
  for (std::istringstream in(again.out); std::getline(in, line);) after.insert(line);
  EXPECT_EQ(after, before);
}

TEST(Cfbtool, PackRefusesNamesNoStoredNameGives) {
  struct Case {
    std::string name, reason;
  };
  // The bytes E2 82 AC decode to U+20AC, above the last Latin-1 character U+00FF. FF occurs in no
  // valid UTF-8 sequence, and %00 inside a longer name would put a zero character in its middle.
  for (const Case &c : {Case{"\xE2\x82\xAC" "uro", "U+20AC, outside Latin-1"}, Case{"bad\xFF", "not valid UTF-8"},
                        Case{"a%00b", "%00 stands for an empty name only"}}) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh folder, so the entry count at the end isn't disturbed by files of the
    // case before.
    TempDir dir;
    fs::create_directories(dir.path() / "tree" / "sub");
    writeFile((dir.path() / "tree" / "sub" / c.name).string(), "1");
    const ProcessResult r = cfbtool({"pack", dir.file("out.cfb"), (dir.path() / "tree").string()});
    EXPECT_EQ(r.exitCode, 6);
    // The file lies one folder down, so the message must carry the whole path and not just the
    // name.
    EXPECT_NE(r.err.find("cfbtool: " + (dir.path() / "tree" / "sub" / c.name).string() + ": cannot be packed: "),
              std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_EQ(snapshot(dir.path()).count("out.cfb"), 0u);
    EXPECT_EQ(snapshot(dir.path()).size(), 3u);  // tree/, tree/sub/ and the file: no temporary left
  }
}

TEST(Cfbtool, NamesSharedInAStorageAreMarkedAndExtractedOnce) {
  CfbBuilder b;
  const uint32_t plain = b.addStream("AB", "ascii");
  const uint32_t high = b.addStream("AB", "high");  // its B becomes U+0142: read as "AB" too
  const uint32_t lone = b.addStream("C", "c");
  b.chainChildren(0, {plain, high, lone});
  std::string bytes = b.build();
  // Must follow build(), as it patches the finished bytes. A directory entry takes 128 bytes and
  // starts with its name in UTF-16LE: 'A' is bytes 0 and 1, 'B' bytes 2 and 3. Setting byte 3 to 1
  // turns 0x0042 into 0x0142, whose low byte is still 'B'.
  bytes[sectorOffset(b.firstDirSector()) + high * 128 + 3] = 0x01;
  TempDir dir;
  writeFile(dir.file("shared.cfb"), bytes);
  const ProcessResult listed = cfbtool({"list", dir.file("shared.cfb")});
  EXPECT_EQ(listed.out,
            "stream           5  AB  (name shared)\n"
            "stream           4  AB  (name shared)\n"
            "stream           1  C\n");
  const ProcessResult unpacked = cfbtool({"unpack", dir.file("shared.cfb"), dir.file("out")});
  // The skipped entry makes the exit code 6, yet the rest is still unpacked, as the reads of AB
  // and C below show.
  EXPECT_EQ(unpacked.exitCode, 6);
  EXPECT_NE(unpacked.err.find("AB skipped: another entry of its storage has this name"), std::string::npos) << unpacked.err;
  // The first entry in listing order keeps the name; "high" must not overwrite it.
  EXPECT_EQ(readFile(dir.file("out/AB")), "ascii");
  EXPECT_EQ(readFile(dir.file("out/C")), "c");
}

TEST(Cfbtool, OptionsAsGetoptLongTakesThem) {
  TempDir dir;
  fs::create_directories(dir.path() / "tree");
  writeFile((dir.path() / "tree" / "s").string(), "stream bytes");
  const std::string container = dir.file("-x.cfb");  // a name only `--` keeps from being an option
  // With --output naming the container, the folder is the one operand left for pack.
  ASSERT_EQ(cfbtool({"pack", "--output=" + container, (dir.path() / "tree").string()}).exitCode, 0);
  // The same output option in different spellings: separate argument, long name, and bundled
  // behind -q ahead of the command. The third form is the counterexample, with the option placed
  // after the "--".
  const std::vector<std::vector<std::string>> catForms = {
      {"cat", "-o", dir.file("a"), "--", container, "s"},
      {"cat", "--output", dir.file("a"), "--", container, "s"},
      {"-q", "--", "cat", container, "s", "-o" + dir.file("a")},  // after --, "-o..." is an operand
      {"-qo" + dir.file("a"), "cat", "--", container, "s"},
  };
  for (size_t i = 0; i < catForms.size(); ++i) {
    SCOPED_TRACE(testing::PrintToString(catForms[i]));
    // Without this, the file left by an earlier form would let a later one pass that wrote
    // nothing.
    fs::remove(dir.file("a"));
    const ProcessResult r = cfbtool(catForms[i]);
    if (i == 2) {
      EXPECT_EQ(r.exitCode, 1) << r.err;  // three operands for cat
    } else {
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(readFile(dir.file("a")), "stream bytes");
    }
  }
  // For unpack, the output option names the destination folder.
  ASSERT_EQ(cfbtool({"unpack", "-o", dir.file("back"), "--", container}).exitCode, 0);
  EXPECT_EQ(readFile(dir.file("back/s")), "stream bytes");
  const ProcessResult version = cfbtool({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // rfind with position 0 can match at the start alone, so this tests that the text begins with
  // the program's name.
  EXPECT_EQ(version.out.rfind("cfbtool ", 0), 0u) << version.out;
  const ProcessResult help = cfbtool({"-h"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("%XX"), std::string::npos);  // the names' escaping is explained
  // Command lines that must end in a usage error, among them list, which takes no output file, and
  // two unknown options, one short and one long.
  for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
           {"-o", "", "cat", container, "s"}, {"list", "-o", dir.file("l"), "--", container}, {"-z"}, {"--frob"}}) {
    const ProcessResult r = cfbtool(args);
    EXPECT_EQ(r.exitCode, 1) << testing::PrintToString(args);
    EXPECT_EQ(r.err.rfind("cfbtool: ", 0), 0u) << r.err;
  }
}

TEST(Cfbtool, CatOfAStorageAndDamagedStreamsFailWithASentence) {
  CfbBuilder b;
  const uint32_t sub = b.addStorage("Sub");
  const uint32_t huge = b.addStream("Huge", std::string(5000, 'h'));
  b.chainChildren(0, {sub, huge});
  std::string bytes = b.build();
  // The stream's size is stored at byte 120 of its 128-byte directory entry. 0xF3000000 is
  // 4076863488, the number the messages below must quote, while the stream really holds 5000
  // bytes.
  putU32(bytes, sectorOffset(b.firstDirSector()) + huge * 128 + 120, 0xF3000000u);
  TempDir dir;
  writeFile(dir.file("c.cfb"), bytes);
  const ProcessResult storage = cfbtool({"cat", dir.file("c.cfb"), "sub"});
  EXPECT_EQ(storage.exitCode, 4);
  // The path was given as "sub", but the message uses the stored spelling "Sub". The whole of
  // stderr is compared, so any extra line fails the test.
  EXPECT_EQ(storage.err, "cfbtool: " + dir.file("c.cfb") + ": Sub is a storage, not a stream (`cfbtool list` shows what it holds)\n");
  const ProcessResult damaged = cfbtool({"cat", dir.file("c.cfb"), "Huge"});
  EXPECT_EQ(damaged.exitCode, 3);
  // The damage has to be found before the first byte goes out; a reader of the pipe gets nothing
  // rather than a partial stream.
  EXPECT_TRUE(damaged.out.empty());
  EXPECT_NE(damaged.err.find("stream Huge is damaged: its entry claims 4076863488 bytes"), std::string::npos) << damaged.err;
  // Listing still works on such a container: it shows the claimed size and marks it.
  EXPECT_NE(cfbtool({"list", dir.file("c.cfb")}).out.find("4076863488  Huge  (size damaged)"), std::string::npos);
  const ProcessResult unpacked = cfbtool({"unpack", dir.file("c.cfb"), dir.file("out")});
  EXPECT_EQ(unpacked.exitCode, 3);
  // The damaged stream leaves no partial file, while the intact storage beside it is still
  // created.
  EXPECT_FALSE(fs::exists(dir.file("out/Huge")));
  EXPECT_TRUE(fs::is_directory(dir.file("out/Sub")));
}

// Runs a shell command line (for redirections and ulimit).
ProcessResult shell(const std::string &script) { return runProcess({"/bin/sh", "-c", script}); }

TEST(Cfbtool, FailedWritesExitNonZeroAndLeaveNothingUnderTheOutputsName) {
  TempDir dir;
  fs::create_directories(dir.path() / "tree");
  // 200000 bytes is well over the 65536-byte limit set further down, so each limited command must
  // hit it while writing.
  writeFile((dir.path() / "tree" / "big").string(), bytesOf(200000, 3));
  const std::string tool = CFBTOOL_PATH;
  const std::string tree = (dir.path() / "tree").string();
  const std::string container = dir.file("ok.cfb");
  ASSERT_EQ(cfbtool({"pack", container, tree}).exitCode, 0);

  // A full device.
  for (const std::vector<std::string> &args :
       std::vector<std::vector<std::string>>{{"pack", "/dev/full", tree}, {"cat", "-o", "/dev/full", container, "big"}}) {
    // /dev/full accepts being opened and fails each write with ENOSPC, so the error shows up
    // during writing and not at the open.
    const ProcessResult r = cfbtool(args);
    EXPECT_EQ(r.exitCode, 5) << testing::PrintToString(args);
    EXPECT_NE(r.err.find("cfbtool: cannot write /dev/full"), std::string::npos) << r.err;
  }
  for (const std::string &command : {"cat " + container + " big", "list " + container}) {
    // The short output of list may sit in a buffer until the program ends, so this also checks
    // that a failure at the final flush reaches the exit code. The command is built without
    // quotes, so the paths must hold no spaces.
    const ProcessResult r = shell("exec " + tool + " " + command + " >/dev/full");
    EXPECT_EQ(r.exitCode, 5) << command;
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
  }

  // A file-size limit of 64 KB (ulimit counts 512-byte blocks in sh): the outputs that were
  // there stay as they were, and no temporary file is left.
  writeFile(dir.file("kept.cfb"), "precious");
  writeFile(dir.file("kept.bin"), "precious");
  fs::create_directories(dir.path() / "unpacked");
  // An ignored signal stays ignored across exec. Without the trap, SIGXFSZ would kill the program
  // at the limit; with it, the write fails with EFBIG, which gives the "File too large" text
  // checked below. 128 blocks of 512 bytes are 65536 bytes.
  const std::string limited = "trap '' XFSZ; ulimit -f 128; exec " + tool + " ";
  const ProcessResult pack = shell(limited + "pack " + dir.file("kept.cfb") + " " + tree);
  EXPECT_EQ(pack.exitCode, 5);
  EXPECT_NE(pack.err.find("cfbtool: cannot write " + dir.file("kept.cfb")), std::string::npos) << pack.err;
  EXPECT_NE(pack.err.find("File too large"), std::string::npos) << pack.err;
  // The container is larger than the limit too, but it was written before the limit applied, and
  // reading is not restricted.
  const ProcessResult cat = shell(limited + "cat -o " + dir.file("kept.bin") + " " + container + " big");
  EXPECT_EQ(cat.exitCode, 5) << cat.err;
  const ProcessResult unpack = shell(limited + "unpack " + container + " " + dir.file("unpacked"));
  EXPECT_EQ(unpack.exitCode, 5) << unpack.err;
  EXPECT_EQ(readFile(dir.file("kept.cfb")), "precious");
  EXPECT_EQ(readFile(dir.file("kept.bin")), "precious");
  EXPECT_FALSE(fs::exists(dir.file("unpacked/big")));
  // snapshot() walks subfolders as well, so a temporary left inside unpacked/ would also be found.
  for (const auto &[name, kind] : snapshot(dir.path()))
    EXPECT_EQ(name.find(".cfbtool-"), std::string::npos) << name;
}

TEST(Cfbtool, PackReplacesALinksTargetAndKeepsTheFilesMode) {
  TempDir dir;
  fs::create_directories(dir.path() / "tree");
  writeFile((dir.path() / "tree" / "s").string(), "data");
  writeFile(dir.file("target.cfb"), "old");
  fs::permissions(dir.file("target.cfb"), fs::perms(0640));
  // The link's target is relative, so it has to be resolved against the link's folder, not the
  // current one.
  fs::create_symlink("target.cfb", dir.file("link.cfb"));
  const ProcessResult r = cfbtool({"pack", dir.file("link.cfb"), (dir.path() / "tree").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Renaming a new file onto the link's own path would replace the link and leave target.cfb with
  // its old content. The link must survive and the target must change.
  EXPECT_TRUE(fs::is_symlink(dir.file("link.cfb")));
  // The mode 0640 was set before the pack; a newly created file that takes its place would get its
  // mode from the umask unless the old one is carried over.
  EXPECT_EQ(fs::status(dir.file("target.cfb")).permissions() & fs::perms::mask, fs::perms(0640));
  EXPECT_EQ(cfbtool({"cat", dir.file("target.cfb"), "s"}).out, "data");
}

// The manual page renders without a warning; the completion is valid bash; both are
// installed with the program.
TEST(CfbtoolFiles, ManualPageAndCompletionInstalledWithTheProgram) {
  const std::string page = IMG_SOURCE_DIR "/tools/cfbtool/cfbtool.1";
  if (fs::exists("/usr/bin/groff")) {
    // -ww turns on all warnings and -z drops the rendered page. Warnings need not change groff's
    // exit code, so the empty stderr is what proves a clean rendering.
    const ProcessResult rendered = runProcess({"/usr/bin/groff", "-ww", "-man", "-Tutf8", "-z", page});
    EXPECT_EQ(rendered.exitCode, 0);
    EXPECT_EQ(rendered.err, "");
  } else {
    std::printf("groff is not installed: the manual page's rendering is not checked\n");
  }
  // With -n, bash parses the script without running it, so this finds syntax errors but not wrong
  // completions.
  const ProcessResult syntax = runProcess({"/bin/bash", "-n", IMG_SOURCE_DIR "/tools/cfbtool/cfbtool.bash"});
  EXPECT_EQ(syntax.exitCode, 0) << syntax.err;

  TempDir dir;
  // The prefix sends the installation into the temporary folder, so the test needs no rights on
  // the system's folders and leaves nothing there. IMG_BINARY_DIR must already be built, since
  // installing copies finished files.
  const ProcessResult installed =
      runProcess({"/usr/bin/env", "cmake", "--install", IMG_BINARY_DIR, "--prefix", dir.path().string()});
  ASSERT_EQ(installed.exitCode, 0) << installed.err;
  EXPECT_TRUE(fs::exists(dir.path() / "share/man/man1/cfbtool.1"));
  EXPECT_TRUE(fs::exists(dir.path() / "share/bash-completion/completions/cfbtool"));
  // Running the installed copy shows that it still starts from its new place, not just that the
  // file was copied.
  const ProcessResult version = runProcess({(dir.path() / "bin/cfbtool").string(), "--version"});
  EXPECT_EQ(version.exitCode, 0) << version.err;
}

}  // namespace
}  // namespace img::test
