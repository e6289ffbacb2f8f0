#include "platform/profile_lines.h"

#include <algorithm>
#include <cstring>

#include "im_gem2/tavio.h"

namespace img::platform {

bool ProfileLineReader::refill() {
  const int32_t got = tavRead(stream_, block_, kBlockSize);
  next_ = 0;
  end_ = got > 0 ? got : 0;
  return end_ > 0;
}

bool ProfileLineReader::endOfData(size_t stored) {
  ended_ = true;
  // What came before the end is the last line, up to a NUL, as in the terminated text
  // tavReadLine leaves.
  piece_[stored] = '\0';
  pieceLength_ = std::strlen(piece_);
  return pieceLength_ > 0;
}

bool ProfileLineReader::nextPiece() {
  if (ended_) return false;
  constexpr auto kMax = static_cast<size_t>(kProfilePieceLength);
  size_t n = 0;
  pieceFull_ = false;
  while (n < kMax) {
    if (next_ == end_ && !refill()) return endOfData(n);
    // The run of line characters in the block, at most what the piece has room for.
    const char *run = block_ + next_;
    const char *limit = run + std::min(static_cast<size_t>(end_ - next_), kMax - n);
    const char *stop = run;
    while (stop < limit && *stop != '\n' && *stop != '\r') ++stop;
    std::memcpy(piece_ + n, run, static_cast<size_t>(stop - run));
    n += static_cast<size_t>(stop - run);
    next_ += static_cast<int32_t>(stop - run);
    if (stop == limit) continue;  // the block is used up, or the piece is full
    ++next_;
    if (*stop == '\n') break;
    const int after = nextByte();
    if (after < 0) return endOfData(n);  // a CR that ends the data ends the last line
    if (after != '\n') --next_;          // it starts the next line
    break;
  }
  pieceFull_ = n == kMax;
  piece_[n] = '\0';
  pieceLength_ = n;
  return true;
}

bool ProfileLineReader::nextLine(std::string &line) {
  line.clear();
  if (!nextPiece()) return false;
  line.append(piece_, pieceLength_);
  // A full piece may go on in the next one; a line of exactly that length ends with an empty
  // piece (its ending), which joins nothing.
  while (pieceFull_ && nextPiece()) line.append(piece_, pieceLength_);
  return true;
}

}  // namespace img::platform
