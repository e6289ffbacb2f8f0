// cfbtool's exit codes, one per kind of failure.
#pragma once

namespace cfbtool {

constexpr int kExitSuccess = 0;
constexpr int kExitUsage = 1;        // wrong command line
constexpr int kExitInput = 2;        // the container (or the folder to pack) is missing or unreadable
constexpr int kExitNotContainer = 3; // not a compound document, or a damaged one
constexpr int kExitNotFound = 4;     // no such storage or stream
constexpr int kExitOutput = 5;       // the output cannot be written
constexpr int kExitName = 6;         // a name the container cannot hold, or unsafe as a file name

}  // namespace cfbtool
