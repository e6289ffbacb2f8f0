// Reading a profile's lines from a stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace img::platform {

// Lookups handle a line in pieces of at most this many characters, each as a line of its own.
constexpr int32_t kProfilePieceLength = 255;

// Reads the lines of an open stream. The line reader reports the end of the data also for a
// last line without an ending (and, in a CR profile, for a last line ending in CR); the
// characters it returned with that report are taken as a final line here, so no line is lost.
class ProfileLineReader {
 public:
  explicit ProfileLineReader(void *stream) : stream_(stream) {}

  // The next piece of at most kProfilePieceLength characters; false at the end of the data.
  bool nextPiece();
  char *piece() { return piece_; }
  size_t pieceLength() const { return pieceLength_; }

  // The next whole line, its pieces joined, without its ending; false at the end of the data.
  // Throws std::bad_alloc when memory is short.
  bool nextLine(std::string &line);

 private:
  void *stream_;
  bool ended_ = false;
  bool pieceFull_ = false;  // the piece took all kProfilePieceLength characters
  size_t pieceLength_ = 0;
  char piece_[kProfilePieceLength + 1] = {};
};

}  // namespace img::platform
