// Moving large runs of sectors between a container file and memory in one C library call,
// instead of 12288 bytes at a time through a stream buffer. Used where a stream's data goes
// to or comes from consecutive sectors; every other access goes through the stream library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "im_gem2/tavio.h"

namespace img::storage {

// True for a record over a container file that can be positioned (not a pipe, not a memory
// block, not a host procedure).
bool hasDirectFile(const StreamRecord *r);

// Reads `count` bytes at file offset `offset` through the record's file; false unless all came.
// The record's buffer keeps mirroring the file, so the stream library's state stays valid.
bool readFileRun(const StreamRecord *r, uint64_t offset, void *destination, size_t count);

// Writes `count` bytes at the container's current position, which moves past them. A file
// container's pending buffered bytes are flushed first and the run is written in one call; the
// container's record is then in the state a flush leaves. Other containers take the bytes
// through tavWrite. False unless all were written.
bool writeContainerRun(void *container, const void *source, size_t count);

}  // namespace img::storage
