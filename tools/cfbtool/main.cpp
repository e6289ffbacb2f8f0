// cfbtool: lists, extracts and builds compound documents (OLE2 structured storage files)
// through the libim_gem2 storage API.
#include <cstdio>
#include <string>

#include "commands.h"
#include "exit_codes.h"

namespace {

constexpr const char *kUsage =
    "usage: cfbtool list FILE            the tree of storages and streams, with sizes\n"
    "       cfbtool cat FILE PATH        a stream's bytes to standard output (PATH: a/b/name)\n"
    "       cfbtool pack OUT DIR         a folder tree into a new container OUT\n"
    "       cfbtool unpack FILE DIR      a container's tree into the folder DIR\n"
    "\n"
    "Names are compared without regard to ASCII case and hold at most 31 characters.\n"
    "\n"
    "exit codes:\n"
    "  0 done   1 wrong command line   2 input missing or unreadable\n"
    "  3 not a compound document or damaged   4 no such storage or stream\n"
    "  5 output not writable   6 a name the container or the folder cannot take\n";

}  // namespace

int main(int argc, char **argv) {
  using namespace cfbtool;
  // With no argument the command is empty, matches nothing below and gets the message for a
  // missing command.
  const std::string command = argc > 1 ? argv[1] : "";
  // Help that was asked for goes to stdout with code 0, and further arguments are ignored; after a
  // wrong command line the same text goes to stderr with code 1.
  if (command == "-h" || command == "--help" || command == "help") {
    std::fputs(kUsage, stdout);
    return kExitSuccess;
  }
  // The argument count must match exactly: list with two files has argc 4, so it ends in the usage
  // error instead of dropping the second file.
  if (command == "list" && argc == 3) return listCommand(argv[2]);
  if (command == "cat" && argc == 4) return catCommand(argv[2], argv[3]);
  if (command == "pack" && argc == 4) return packCommand(argv[2], argv[3]);
  if (command == "unpack" && argc == 4) return unpackCommand(argv[2], argv[3]);
  std::fprintf(stderr, "cfbtool: %s\n%s", command.empty() ? "no command given" : "wrong command line",
               kUsage);
  return kExitUsage;
}
