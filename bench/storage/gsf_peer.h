// The peer: the same container work done with libgsf, for comparison.
#pragma once

#include <cstddef>
#include <string>

namespace peer {

// Writes a container holding one stream "Big" of `size` bytes of `data` (repeated), in calls of
// `chunk` bytes. False on failure.
bool gsfWrite(const std::string &path, size_t size, const char *data, size_t chunk);
// Reads stream "Big" of the container in calls of `chunk` bytes; the bytes read, or 0.
size_t gsfRead(const std::string &path, size_t chunk, char *buffer);

}  // namespace peer
