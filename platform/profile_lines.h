// Reading a profile's lines from a stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace img::platform {

// Lookups handle a line in pieces of at most this many characters, each as a line of its own.
constexpr int32_t kProfilePieceLength = 255;

// Reads the lines of an open stream, in the pieces tavReadLine with a maximum of
// kProfilePieceLength gives: a line ends at LF, CR or CR LF; a longer line comes in several
// pieces, and a line of exactly that length is followed by an empty piece (its ending).
// The stream is read in blocks rather than a byte per call, which is what makes a lookup
// cost about one plain scan of the file; the pieces are the same.
//
// tavReadLine reports the end of the data also for a last line without an ending (and, in a
// CR profile, for a last line ending in CR); the characters it stored before that report are
// taken as a final line here, so no line is lost.
class ProfileLineReader {
 public:
  explicit ProfileLineReader(void *stream) : stream_(stream) {}
  ProfileLineReader(const ProfileLineReader &) = delete;
  ProfileLineReader &operator=(const ProfileLineReader &) = delete;

  // The next piece, terminated; false at the end of the data.
  bool nextPiece();
  char *piece() { return piece_; }
  size_t pieceLength() const { return pieceLength_; }

  // The next whole line, its pieces joined, without its ending; false at the end of the data.
  // Throws std::bad_alloc when memory is short.
  bool nextLine(std::string &line);

 private:
  static constexpr int32_t kBlockSize = 8192;

  // The next byte of the stream, or -1 at the end of the data or on a failed read.
  int nextByte() {
    if (next_ == end_ && !refill()) return -1;
    return static_cast<unsigned char>(block_[next_++]);
  }
  bool refill();
  // Ends the data after `stored` characters of the piece; whether they make a last piece.
  bool endOfData(size_t stored);

  void *stream_;
  bool ended_ = false;
  bool pieceFull_ = false;  // the piece took all kProfilePieceLength characters
  size_t pieceLength_ = 0;
  int32_t next_ = 0;  // next unread byte of block_
  int32_t end_ = 0;   // bytes in block_
  char piece_[kProfilePieceLength + 1] = {};
  char block_[kBlockSize];
};

}  // namespace img::platform
