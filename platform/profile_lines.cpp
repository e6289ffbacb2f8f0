#include "platform/profile_lines.h"

#include <cstring>

#include "im_gem2/tavio.h"

namespace img::platform {

bool ProfileLineReader::nextPiece() {
  if (ended_) return false;
  const int32_t got = tavReadLine(stream_, piece_, kProfilePieceLength);
  if (got < 0) {
    // The end of the data: what was stored before it is the last line.
    ended_ = true;
    piece_[kProfilePieceLength] = '\0';
    pieceLength_ = std::strlen(piece_);
    pieceFull_ = false;
    return pieceLength_ > 0;
  }
  pieceLength_ = static_cast<size_t>(got);
  piece_[pieceLength_] = '\0';  // a full piece comes back unterminated
  pieceFull_ = got == kProfilePieceLength;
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
