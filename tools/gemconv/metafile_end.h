// Where a metafile's records end: at the end record, or cut short by the end of the data.
// The filter draws what it could read of a cut file; this tells the host that it was cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace gemconv {

enum class MetafileEnd {
  kEndRecord,    // the records end with the end record
  kNoEndRecord,  // the data ends where a record would start
  kCutRecord,    // the data ends inside a record
  kCutHeader,    // the data ends inside the header
};

// Walks the records by their declared lengths (a head of 8 bytes, 4 bytes per vertex and 2
// per integer); linear in the number of records.
MetafileEnd findMetafileEnd(const unsigned char *bytes, size_t size);
// The same for a file; false when it cannot be read.
bool findMetafileEnd(const std::string &path, MetafileEnd &end);

}  // namespace gemconv
