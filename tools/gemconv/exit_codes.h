// gemconv's exit codes, one per kind of failure.
#pragma once

namespace gemconv {

constexpr int kExitSuccess = 0;
constexpr int kExitUsage = 1;          // wrong command line
constexpr int kExitInput = 2;          // input missing or unreadable
constexpr int kExitNotMetafile = 3;    // not a GEM metafile
constexpr int kExitDamaged = 4;        // damaged or cut metafile data
constexpr int kExitDriverMissing = 5;  // graphics driver library not found
constexpr int kExitUnknownDevice = 6;  // the driver has no such device
constexpr int kExitOutput = 7;         // output not writable
constexpr int kExitFailure = 8;        // out of memory, a driver failure, anything else
constexpr int kExitCancelled = 130;    // cancelled with Ctrl-C

}  // namespace gemconv
