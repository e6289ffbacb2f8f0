// cfbtool: lists, extracts and builds compound documents (OLE2 structured storage files)
// through the libim_gem2 storage API.
#include <getopt.h>

#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "exit_codes.h"

namespace {

// Turns the command line into one call of a command function and passes that function's result on
// as the process's exit code. The options are read first into a single Options value, then the
// operands are counted, and the command word, that count and the presence of -o together choose
// the call. A command line that fits no form ends in a usage error before any command has run.
constexpr const char *kUsage =
    "usage: cfbtool [OPTION]... COMMAND ARGUMENT...\n"
    "\n"
    "  list FILE              the tree of storages and streams, with the streams' sizes\n"
    "  cat FILE PATH          a stream's bytes to standard output, or to -o FILE\n"
    "  pack OUT FOLDER        a folder tree into a new container OUT (or: pack -o OUT FOLDER)\n"
    "  unpack FILE FOLDER     a container's tree into FOLDER (or: unpack -o FOLDER FILE)\n"
    "\n"
    "options:\n"
    "  -o, --output=FILE      where cat, pack and unpack write\n"
    "  -q, --quiet            no warnings, only errors\n"
    "  -h, --help             this text\n"
    "  -V, --version          the program's version\n"
    "  --                     the arguments after it are no options\n"
    "\n"
    "Names. The container's names are 8-bit (characters above U+00FF lose their high byte when\n"
    "read, so such names can collide: list marks names that another entry of the same storage\n"
    "shares with \"(name shared)\", and only one of them can be extracted). cfbtool shows each\n"
    "byte as a Latin-1 character in UTF-8, and packs file names the same way (a name with a\n"
    "character above U+00FF is refused). Bytes that are not printable (0x00-0x1F, 0x7F-0x9F),\n"
    "'/' and '%' are written %XX in hex, as are the dots of \".\" and \"..\"; an empty name is\n"
    "written %00. list, cat, unpack and pack all use these names, so every path list shows\n"
    "can be given to cat. Names are compared without regard to ASCII case and hold at most 31\n"
    "characters. A stream whose entry claims 2 GiB or more is damaged (\"(size damaged)\").\n"
    "\n"
    "exit codes:\n"
    "  0 done   1 wrong command line   2 input missing or unreadable\n"
    "  3 not a compound document or damaged   4 no such stream (or a storage given to cat)\n"
    "  5 output not writable   6 a name the container or the folder cannot take\n";

// Prints to stderr, so standard output carries nothing but a command's own data, and returns the
// exit code so that a caller can report and leave in one statement. The text is used only during
// the call, which is why callers may pass the c_str() of a temporary string.
int usageError(const char *what) {
  std::fprintf(stderr, "cfbtool: %s\nTry 'cfbtool --help' for more information.\n", what);
  return cfbtool::kExitUsage;
}

}  // namespace

int main(int argc, char **argv) {
  using namespace cfbtool;
  static const option kOptions[] = {
      {"output", required_argument, nullptr, 'o'},
      {"quiet", no_argument, nullptr, 'q'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  };
  Options options;
  bool haveOutput = false;
  // Silences getopt's own messages; the default case below words them instead.
  opterr = 0;
  for (int c; (c = getopt_long(argc, argv, "o:qhV", kOptions, nullptr)) != -1;) {
    switch (c) {
      case 'o':
        // An empty name is refused here because an empty Options::output already means standard
        // output to cat; accepting it would make a given -o look like none.
        if (*optarg == '\0') return usageError("--output needs a file name");
        options.output = optarg;
        haveOutput = true;
        break;
      case 'q': options.quiet = true; break;
      // Help and version return from inside the loop, so they need no command, and options after
      // them are not looked at. An error in an earlier option still wins.
      case 'h': std::fputs(kUsage, stdout); return kExitSuccess;
      case 'V': std::printf("cfbtool %s\n", IMG_VERSION); return kExitSuccess;
      default: {
        // A missing argument and an unknown option both arrive here as '?', and optopt tells them
        // apart: 'o' for -o or --output without its value, the letter of an unknown short option,
        // and 0 for an unknown long one. In that last case optind has already moved past the word,
        // so it is found at optind - 1.
        const std::string what = optopt == 'o' ? "option -o needs a file name"
                                 : optopt != 0 ? std::string("unknown option -") + static_cast<char>(optopt)
                                               : std::string("unknown option ") + argv[optind - 1];
        return usageError(what.c_str());
      }
    }
  }
  // By default getopt_long moves operands behind the options, so "cat FILE PATH -o OUT" leaves the
  // three words cat, FILE and PATH here.
  const std::vector<std::string> args(argv + optind, argv + argc);
  if (args.empty()) return usageError("no command given");
  const std::string &command = args[0];
  const size_t operands = args.size() - 1;
  if (command == "help") {
    std::fputs(kUsage, stdout);
    return kExitSuccess;
  }
  // With -o, pack and unpack take their destination from the option and expect one operand fewer;
  // giving both, as in "pack -o OUT A B", matches no line and reaches the count error at the end.
  if (command == "list" && operands == 1 && !haveOutput) return listCommand(args[1], options);
  if (command == "list" && haveOutput) return usageError("list writes to standard output; -o does not apply");
  if (command == "cat" && operands == 2) return catCommand(args[1], args[2], options);
  if (command == "pack" && operands == 2 && !haveOutput) return packCommand(args[1], args[2], options);
  if (command == "pack" && operands == 1 && haveOutput) return packCommand(options.output, args[1], options);
  if (command == "unpack" && operands == 2 && !haveOutput) return unpackCommand(args[1], args[2], options);
  if (command == "unpack" && operands == 1 && haveOutput) return unpackCommand(args[1], options.output, options);
  if (command != "list" && command != "cat" && command != "pack" && command != "unpack")
    return usageError(("unknown command " + command).c_str());
  return usageError(("wrong number of arguments for " + command).c_str());
}
