// Text lines: reading up to LF, CR or CR LF, writing with the stream's own ending, and
// finding the ending a stream's data uses.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "im_gem2/tavio.h"
#include "tavio/stream_record.h"

using namespace tavio;

namespace {

constexpr unsigned char kCR = '\r';
constexpr unsigned char kLF = '\n';

// One byte, or -1 at the end of the data or on failure.
int nextByte(void *stream) {
  unsigned char byte;
  return readBytes(stream, &byte, 1) > 0 ? byte : -1;
}

int32_t writeEndingByte(void *stream, unsigned char byte) { return writeBytes(stream, &byte, 1); }

// Copies the bytes a file or memory stream holds in its buffer up to the first line ending
// (at most `room`) and moves past them, and past an LF found right after them, which sets
// *endedByLf. 0 bytes when the buffer is empty or the stream passes reads on. A CR is left
// to the byte-by-byte path, which looks at the byte after it.
int32_t copyLineBytes(void *stream, char *to, int32_t room, bool *endedByLf) {
  *endedByLf = false;
  if (stream == nullptr) return 0;
  StreamRecord &r = *recordOf(stream);
  if (r.pos < 0 || r.pos > r.last || !isBuffered(r, true)) return 0;
  const unsigned char *from = bufferBytes(r) + r.pos;
  const auto span = static_cast<size_t>(std::min<int64_t>(bufferedBytesAhead(r), room));
  size_t take = span;
  if (const void *lf = std::memchr(from, kLF, span)) take = static_cast<size_t>(static_cast<const unsigned char *>(lf) - from);
  if (const void *cr = std::memchr(from, kCR, take)) take = static_cast<size_t>(static_cast<const unsigned char *>(cr) - from);
  std::memcpy(to, from, take);
  // An LF within the buffer (and within room) ends the line here.
  *endedByLf = take < span && from[take] == kLF;
  r.pos += static_cast<int32_t>(take) + (*endedByLf ? 1 : 0);
  return static_cast<int32_t>(take);
}

}  // namespace

extern "C" {

int32_t tavReadLine(void *stream, char *buffer, int32_t max) {
  buffer[0] = 0;
  int32_t n = 0;
  while (n < max) {  // a line longer than max is left in the stream for the next call
    // The line's ordinary bytes straight from the buffer; the rest byte by byte.
    bool endedByLf;
    if (const int32_t copied = copyLineBytes(stream, buffer + n, max - n, &endedByLf); copied > 0 || endedByLf) {
      n += copied;
      if (endedByLf) {
        buffer[n] = 0;
        return n;
      }
      if (n < max) buffer[n] = 0;
      continue;
    }
    const int byte = nextByte(stream);
    if (byte < 0) return -1;  // the characters stored stay, terminated
    if (byte == kLF) {
      buffer[n] = 0;
      return n;
    }
    if (byte == kCR) {
      const int after = nextByte(stream);
      if (after >= 0 && after != kLF) tavSeek(stream, -1, TAV_SEEK_CURRENT);  // it starts the next line
      buffer[n] = 0;
      return after >= 0 ? n : -1;
    }
    buffer[n++] = static_cast<char>(byte);
    if (n < max) buffer[n] = 0;
  }
  return n;
}

int32_t tavWriteLine(void *stream, const char *text, uint32_t count) {
  if (stream == nullptr) return 0;
  if (count > static_cast<uint32_t>(INT32_MAX)) return -1;
  const uint16_t format = recordOf(stream)->lineFormat;
  const int32_t written = tavWrite(stream, text, static_cast<int32_t>(count));
  int32_t ending;
  if (format == TAV_LINE_CR) {
    ending = writeEndingByte(stream, kCR);
  } else if (format == TAV_LINE_LF) {
    ending = writeEndingByte(stream, kLF);
  } else {
    ending = writeEndingByte(stream, kCR);
    if (ending == 1) ending = writeEndingByte(stream, kLF);
  }
  return ending == 1 ? written : ending;
}

int32_t tavGetLineFormat(void *stream) {
  int32_t found = -1;
  for (int byte = nextByte(stream); byte >= 0; byte = nextByte(stream)) {  // ends with the data
    if (byte == kLF) {
      found = TAV_LINE_LF;
      break;
    }
    if (byte == kCR) {
      found = nextByte(stream) == kLF ? TAV_LINE_CRLF : TAV_LINE_CR;
      break;
    }
  }
  tavSeek(stream, 0, TAV_SEEK_START);
  return found;
}

int32_t tavSetLineFormat(void *stream, int32_t format) {
  if (stream != nullptr) recordOf(stream)->lineFormat = static_cast<uint16_t>(format);
  return 0;
}

}  // extern "C"
