// The peer: the same container work done with libgsf, for comparison.
#pragma once

#include <cstddef>
#include <string>

namespace peer {

// Writes a container holding `streams` streams named "S0", "S1", ... of `size` bytes each,
// taken from `data` (at least `chunk` bytes, repeated), in calls of `chunk` bytes. False on
// failure.
bool gsfWrite(const std::string &path, size_t streams, size_t size, const char *data, size_t chunk);
// Reads the streams "S0" ... of the container in calls of `chunk` bytes into `buffer` (at
// least `chunk` bytes); the bytes read in all, 0 on failure.
size_t gsfRead(const std::string &path, size_t streams, size_t chunk, char *buffer);

}  // namespace peer
