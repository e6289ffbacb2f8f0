// The blocks behind a compound stream's holder and write buffer. Each starts with the address
// the layer documents (the record's handle; the write buffer's address); the fields after it
// let reading and writing continue where the last call ended instead of walking the chain
// from its start.
#pragma once

#include <cstdint>
#include <vector>

#include "storage/chain.h"

namespace img::storage {

// Where reads of a stream continue: its own chain (FAT or MiniFAT).
struct ReadState {
  ChainWalker stream;
  // A run of consecutive sectors of the stream's chain found by the last run lookup:
  // positions runIndex .. runIndex + runLength - 1 hold sectors runSector onwards.
  uint32_t runIndex = 0, runSector = 0, runLength = 0;
  // Bytes read ahead from the container file: file offsets aheadOffset onwards.
  std::vector<uint8_t> ahead;
  uint64_t aheadOffset = 0;
};

// The data of a stream's holder handle.
struct StreamHolderBlock {
  void *record;         // the stream record's handle
  ReadState *read;      // made at the first read; freed with the holder
  int32_t *closeResult; // set by tavCloseStream: where the close leaves docClose's result
};

// The data of a written stream's writeBuffer handle: the buffer and where the stream stands in
// it (the stream record's own buffer fields belong to the stream library and stay unused).
struct WriteBufferBlock {
  uint8_t *buffer;        // the 4096-byte write buffer
  int32_t pos;            // index in the buffer of the next byte written
  int32_t last;           // the highest index written since the last placement (0 or -1: none)
  int32_t base;           // the stream offset of buffer byte 0
  uint32_t tail;          // the last sector of the stream's FAT chain
  uint32_t length;        // sectors in the stream's FAT chain
  uint32_t cursorIndex;   // a chain position reached by the last rewrite of placed bytes...
  uint32_t cursorSector;  // ...and its sector
};

}  // namespace img::storage
