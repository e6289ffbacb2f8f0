// What gemconv does to what already stands at its output's name: a symbolic link is followed,
// another name of a file or something that is no regular file is written through in place,
// an existing file keeps its mode and owner, and an output that is an input is refused
// before anything is written, as is a batch in which two pictures would have one name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gemconv_run.h"
#include "support/gem_drawing.h"

namespace {

using namespace img::test;
namespace fs = std::filesystem;

// Runs gemconv against outputs that already exist in some awkward form and checks that nothing but
// the intended picture changes. Each row of the table arranges the temporary folder, gives the
// arguments, the exit code and a piece of the error text, and then checks what became of the
// folder. The single test body runs them in that order, after making a reference picture from the
// same input for the rows to compare with. The FIFO row also needs a child process, started while
// arranging and waited for while checking. Reading a file's status with or without following links
// tells a kept link or device from one that was replaced.
struct stat statOf(const std::string &path, bool followLinks = true) {
  struct stat info {};
  (followLinks ? stat(path.c_str(), &info) : lstat(path.c_str(), &info));
  return info;
}

// The reader at the other end of a FIFO: a child that copies what comes into a file.
pid_t startFifoReader(const std::string &fifo, const std::string &into) {
  // The reader has to be another process: opening a FIFO for reading blocks until somebody opens
  // it for writing, and the test itself must go on to start gemconv.
  const pid_t child = fork();
  if (child == 0) {
    const int in = open(fifo.c_str(), O_RDONLY);
    const int out = open(into.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char block[4096];
    // `read` gives 0 once the last writer has closed the FIFO, which ends the loop and with it the
    // child.
    for (ssize_t n; in >= 0 && out >= 0 && (n = read(in, block, sizeof block)) > 0;)
      if (write(out, block, static_cast<size_t>(n)) != n) _exit(1);
    // `_exit` and not `exit`: the child is a copy of the test process and must not run its exit
    // handlers or flush its buffered output a second time.
    _exit(0);
  }
  return child;
}

struct Destructive {
  // Becomes part of the test's name, where googletest takes only letters, digits and underscores.
  const char *name;
  // Makes what stands at the output's name; a reason to skip, or empty.
  std::function<std::string(const TempDir &)> arrange;
  std::vector<std::string> args;  // "@" stands for the temporary folder
  int exitCode;
  // A piece of what gemconv writes to standard error; an empty string is found in any text, so it
  // demands nothing.
  const char *message;
  // Checks what became of it; `picture` is what gemconv makes of the input.
  std::function<void(const TempDir &, const std::string &picture)> check;
};

// Set by the FIFO row's `arrange` and waited for by its `check`; the two lambdas have no other way
// to hand the process number on.
pid_t fifoReader = -1;

class GemconvDestructive : public testing::TestWithParam<Destructive> {};

TEST_P(GemconvDestructive, NothingIsLost) {
  TempDir dir;
  Drawing d(pictureHeader(1000, 1000, 50, false));
  d.fill(1, 1, kRed).circle(500, 500, 300);
  const std::string metafile = d.finish();
  writeFile(dir.file("in.gem"), metafile);
  // The expected picture comes from an ordinary conversion to a new name. It is removed again so
  // that `arrange` finds a folder holding only the input.
  ASSERT_EQ(gemconv({"-q", dir.file("in.gem"), "-o", dir.file("reference.svg")}).exitCode, 0);
  const std::string picture = readFile(dir.file("reference.svg"));
  fs::remove(dir.file("reference.svg"));
  // `GTEST_SKIP` returns from the function it stands in, so it has to be in the test's body; that
  // is why `arrange` hands back a reason instead of skipping by itself.
  if (const std::string skip = GetParam().arrange(dir); !skip.empty()) GTEST_SKIP() << skip;

  const auto result = gemconv(inFolder(GetParam().args, dir));
  EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.err;
  EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
  // Checked for every row, so the refusals are held to it too, where the output is the input under
  // some name.
  EXPECT_TRUE(readFile(dir.file("in.gem")) == metafile) << "the input changed";
  GetParam().check(dir, picture);
  // `rfind` from position 0 can match only at the start of the name, so this looks for files whose
  // names begin with ".gemconv".
  for (const auto &entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().rfind(".gemconv", 0), std::string::npos) << "left behind: " << entry.path();
}

const Destructive kCases[] = {
    {"SymbolicLinkIsFollowed",
     [](const TempDir &dir) {
       writeFile(dir.file("target.svg"), "old picture");
       // The target is relative and is resolved from the link's own folder, not from the test's
       // working directory.
       fs::create_symlink("target.svg", dir.file("link.svg"));
       return std::string();
     },
     {"@/in.gem", "-o", "@/link.svg"}, 0, "",
     [](const TempDir &dir, const std::string &picture) {
       EXPECT_TRUE(fs::is_symlink(dir.file("link.svg")));
       EXPECT_TRUE(readFile(dir.file("target.svg")) == picture);
     }},
    {"DanglingLinkCreatesItsTarget",
     [](const TempDir &dir) {
       // Nothing has the target's name yet: gemconv must create the file there and leave the link
       // as it is.
       fs::create_symlink("missing.svg", dir.file("link.svg"));
       return std::string();
     },
     {"@/in.gem", "-o", "@/link.svg"}, 0, "",
     [](const TempDir &dir, const std::string &picture) {
       EXPECT_TRUE(fs::is_symlink(dir.file("link.svg")));
       EXPECT_TRUE(readFile(dir.file("missing.svg")) == picture);
     }},
    {"HardLinkIsWrittenThrough",
     [](const TempDir &dir) {
       writeFile(dir.file("a.svg"), std::string(20000, 'x'));  // longer than the picture: cut to it
       fs::create_hard_link(dir.file("a.svg"), dir.file("b.svg"));
       return std::string();
     },
     {"@/in.gem", "-o", "@/a.svg"}, 0, "",
     [](const TempDir &dir, const std::string &picture) {
       // The same inode and a count of two links show that the bytes went into the existing file.
       // Had a new file been renamed over a.svg, b.svg would still hold the 20000 letters and each
       // would count one link.
       EXPECT_EQ(statOf(dir.file("a.svg")).st_ino, statOf(dir.file("b.svg")).st_ino);
       EXPECT_EQ(statOf(dir.file("a.svg")).st_nlink, 2u);
       EXPECT_TRUE(readFile(dir.file("b.svg")) == picture);
     }},
    {"ModeAndOwnerAreKept",
     [](const TempDir &dir) {
       writeFile(dir.file("out.svg"), "old picture");
       // An unusual mode, which a newly created file would not get by chance: 0666 under the
       // common umask 022 gives 0644. `chmod` sets it exactly, as the umask does not apply to it.
       chmod(dir.file("out.svg").c_str(), 0604);
       // Only root can give a file to another user, so the owner is changed here, and compared in
       // the check, only for root; the mode is tested for everybody.
       if (geteuid() == 0 && chown(dir.file("out.svg").c_str(), 1234, 2345) != 0) return std::string("chown failed");
       return std::string();
     },
     {"@/in.gem", "-o", "@/out.svg"}, 0, "",
     [](const TempDir &dir, const std::string &picture) {
       const struct stat info = statOf(dir.file("out.svg"));
       // The mask drops the file type, which `st_mode` also holds, and keeps the permission,
       // set-id and sticky bits.
       EXPECT_EQ(info.st_mode & 07777, 0604u);
       if (geteuid() == 0) {
         EXPECT_EQ(info.st_uid, 1234u);
         EXPECT_EQ(info.st_gid, 2345u);
       }
       EXPECT_TRUE(readFile(dir.file("out.svg")) == picture);
     }},
    {"DeviceIsWrittenThrough",
     [](const TempDir &dir) {
       // A null device of the test's own: were it replaced, only this copy would be lost.
       if (mknod(dir.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
         return "making a device needs root (mknod: " + std::string(strerror(errno)) + ")";
       // `mknod` may succeed on a file system mounted without devices, and only opening the node
       // tells. Without this trial the row would fail there instead of being skipped.
       const int fd = open(dir.file("null").c_str(), O_WRONLY);
       if (fd < 0) return "the temporary folder allows no devices (" + std::string(strerror(errno)) + ")";
       close(fd);
       return std::string();
     },
     {"@/in.gem", "-o", "@/null"}, 0, "",
     [](const TempDir &dir, const std::string &) {
       // The name itself is examined, without following links, so a link put in the node's place
       // would not pass for the device.
       const struct stat info = statOf(dir.file("null"), false);
       EXPECT_TRUE(S_ISCHR(info.st_mode));
       EXPECT_EQ(info.st_rdev, makedev(1, 3));
     }},
    {"FifoIsWrittenThrough",
     [](const TempDir &dir) {
       if (mkfifo(dir.file("fifo").c_str(), 0600) != 0) return std::string("mkfifo failed");
       // The reader starts before gemconv does, because opening a FIFO for writing also blocks
       // until there is a reader.
       fifoReader = startFifoReader(dir.file("fifo"), dir.file("from-fifo"));
       return std::string();
     },
     {"@/in.gem", "-o", "@/fifo"}, 0, "",
     [](const TempDir &dir, const std::string &picture) {
       int status = 0;
       // The child ends only after it has copied everything, so waiting for it comes before
       // reading its copy; it also leaves no zombie process.
       waitpid(fifoReader, &status, 0);
       EXPECT_TRUE(S_ISFIFO(statOf(dir.file("fifo"), false).st_mode));
       EXPECT_TRUE(readFile(dir.file("from-fifo")) == picture);
     }},
    {"OutputIsTheInput", [](const TempDir &) { return std::string(); },
     {"-f", "svg", "@/in.gem", "-o", "@/in.gem"}, 7, "refusing to write", [](const TempDir &, const std::string &) {}},
    {"OutputLinksToTheInput",
     [](const TempDir &dir) {
       // The two paths differ as text, and only following the link shows that the output is the
       // input.
       fs::create_symlink("in.gem", dir.file("link.svg"));
       return std::string();
     },
     {"@/in.gem", "-o", "@/link.svg"}, 7, "it is the input", [](const TempDir &, const std::string &) {}},
    {"OutputIsAnotherNameOfTheInput",
     [](const TempDir &dir) {
       // No link can be followed here: both names are equal entries for one file, so they are the
       // same only by the file's identity.
       fs::create_hard_link(dir.file("in.gem"), dir.file("same.svg"));
       return std::string();
     },
     {"@/in.gem", "-o", "@/same.svg"}, 7, "it is the input", [](const TempDir &, const std::string &) {}},
    {"InputConvertedNextToItself",
     [](const TempDir &dir) {
       // A metafile under a picture's name. Without `-o` the picture is named after the input with
       // its extension replaced, so pic.svg would become pic.svg.
       fs::copy_file(dir.file("in.gem"), dir.file("pic.svg"));
       return std::string();
     },
     {"@/pic.svg"}, 7, "refusing to write",
     [](const TempDir &dir, const std::string &) {
       EXPECT_TRUE(readFile(dir.file("pic.svg")) == readFile(dir.file("in.gem")));
     }},
    {"FolderBatchWithOneNameTwice",
     [](const TempDir &dir) {
       // Both x.gem files would become out/x.svg. The first input, in.gem, collides with nothing,
       // so an empty "out" afterwards shows that the whole batch was checked before its first
       // picture was written.
       for (const char *folder : {"a", "b", "out"}) fs::create_directory(dir.file(folder));
       fs::copy_file(dir.file("in.gem"), dir.file("a/x.gem"));
       fs::copy_file(dir.file("in.gem"), dir.file("b/x.gem"));
       return std::string();
     },
     {"-d", "@/out", "@/in.gem", "@/a/x.gem", "@/b/x.gem"}, 7, "a/x.gem and ",
     [](const TempDir &dir, const std::string &) {
       EXPECT_TRUE(fs::is_empty(dir.file("out"))) << "the batch was converted";
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, GemconvDestructive, testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
