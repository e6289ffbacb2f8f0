/*
 * Turns a flat list of entries into the bytes of a compound-document container. Entries are added,
 * linked by index and then passed through build(), which settles where every region goes before it
 * writes a byte, because the header, directory and FAT all hold sector numbers. Streams are split
 * by size between a shared mini stream and sectors of their own. The layout stays in members, so
 * the accessors describe the latest build().
 */
#include "support/cfb_builder.h"

#include <algorithm>
#include <cstring>

namespace img::test {

namespace {

constexpr uint32_t kSector = 512;
constexpr uint32_t kMini = 64;
constexpr uint32_t kCutoff = 4096;

uint32_t sectorsFor(uint64_t bytes, uint32_t unit) { return static_cast<uint32_t>((bytes + unit - 1) / unit); }

}  // namespace

uint32_t getU32(const std::string &b, size_t o) {
  uint32_t v = 0;
  // The cast keeps a byte such as 0xFE from being sign-extended over the higher bits. at() throws
  // when the offset runs past the end.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b.at(o + i));
  return v;
}
uint16_t getU16(const std::string &b, size_t o) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b.at(o)) | static_cast<uint8_t>(b.at(o + 1)) << 8);
}
void putU32(std::string &b, size_t o, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(o + i) = static_cast<char>(v >> (8 * i));
}
void putU16(std::string &b, size_t o, uint16_t v) {
  b.at(o) = static_cast<char>(v);
  b.at(o + 1) = static_cast<char>(v >> 8);
}

CfbBuilder::CfbBuilder() { add("Root Entry", 5); }

uint32_t CfbBuilder::add(const std::string &name, uint8_t type, const std::string &data) {
  CfbEntry e;
  e.name = name;
  e.type = type;
  e.data = data;
  entries_.push_back(e);
  return static_cast<uint32_t>(entries_.size() - 1);
}

// Siblings are joined through `right` alone: {1, 2, 3} gives parent.child = 1, then 1 -> 2 and 2
// -> 3. The last child's own `right` is left as it was.
void CfbBuilder::chainChildren(uint32_t parent, const std::vector<uint32_t> &children) {
  if (children.empty()) return;
  entries_[parent].child = children[0];
  for (size_t i = 0; i + 1 < children.size(); ++i) entries_[children[i]].right = children[i + 1];
}

std::string CfbBuilder::build() {
  // Regions in sector order: directory, MiniFAT, mini stream, large streams, FAT, DIFAT.
  std::string mini;
  std::vector<uint32_t> miniFat;
  std::vector<std::pair<uint32_t, uint32_t>> large;  // entry, sectors
  for (uint32_t i = 1; i < entries_.size(); ++i) {
    CfbEntry &e = entries_[i];
    e.size = static_cast<uint32_t>(e.data.size());
    if (e.type != 2 || e.data.empty()) continue;
    if (e.size < kCutoff) {
      // A 100-byte stream placed first takes mini sectors 0 and 1: miniFat gets 1, then
      // end-of-chain, and mini is padded to 128 bytes. That padding keeps mini.size() a multiple
      // of 64, so this division is exact.
      const uint32_t first = static_cast<uint32_t>(mini.size() / kMini);
      const uint32_t n = sectorsFor(e.size, kMini);
      e.startSector = first;
      for (uint32_t k = 0; k < n; ++k) miniFat.push_back(k + 1 < n ? first + k + 1 : kCfbEndOfChain);
      mini += e.data;
      mini.resize(size_t{first + n} * kMini, '\0');
    } else {
      large.push_back({i, sectorsFor(e.size, kSector)});
    }
  }
  // One 512-byte sector holds 4 directory entries of 128 bytes, or 128 table entries of 4 bytes.
  const uint32_t dirSectors = sectorsFor(entries_.size(), 4);
  const uint32_t miniFatSectors = sectorsFor(miniFat.size(), 128);
  const uint32_t miniStreamSectors = sectorsFor(mini.size(), kSector);
  uint32_t next = 0;
  firstDir_ = next;
  next += dirSectors;
  const uint32_t firstMiniFat = miniFatSectors ? next : kCfbEndOfChain;
  next += miniFatSectors;
  const uint32_t firstMiniStream = miniStreamSectors ? next : kCfbEndOfChain;
  next += miniStreamSectors;
  for (auto &[index, n] : large) {
    entries_[index].startSector = next;
    next += n;
  }
  // The root entry's start and size locate the mini stream, so they can be set only after its
  // placement.
  entries_[0].startSector = firstMiniStream;
  entries_[0].size = static_cast<uint32_t>(mini.size());
  // FAT and DIFAT sizes as a fixed point: the FAT maps its own sectors and the DIFAT's.
  uint32_t fat = std::max(minFat_, 1u), difat = 0;
  // Each further pass raises fat, and the loop stops once the table covers itself. With next =
  // 128, one FAT sector would have to map 129 sectors; two map 130 and suffice. The header lists
  // 109 FAT sectors, so the 110th needs a DIFAT sector.
  for (;;) {
    difat = fat <= 109 ? 0 : (fat - 109 + 126) / 127;
    const uint32_t needed = sectorsFor(uint64_t{next} + fat + difat, 128);
    if (needed <= fat) break;
    fat = needed;
  }
  fatCount_ = fat;
  difatCount_ = difat;
  const uint32_t firstFat = next;
  const uint32_t firstDifat = difat ? firstFat + fat : kCfbEndOfChain;
  const uint32_t total = firstFat + fat + difat;

  fatTable_.assign(size_t{fat} * 128, kCfbNoEntry);
  auto chain = [&](uint32_t first, uint32_t n) {
    for (uint32_t k = 0; k < n; ++k) fatTable_[first + k] = k + 1 < n ? first + k + 1 : kCfbEndOfChain;
  };
  chain(firstDir_, dirSectors);
  if (miniFatSectors) chain(firstMiniFat, miniFatSectors);
  if (miniStreamSectors) chain(firstMiniStream, miniStreamSectors);
  for (auto &[index, n] : large) chain(entries_[index].startSector, n);
  for (uint32_t k = 0; k < fat; ++k) fatTable_[firstFat + k] = kCfbFatSector;
  for (uint32_t k = 0; k < difat; ++k) fatTable_[firstFat + fat + k] = kCfbDifatSector;

  // The header takes 512 bytes ahead of sector 0, hence the extra one. Later steps rely on the
  // zero fill for padding.
  std::string out(size_t{total + 1} * kSector, '\0');
  // Header.
  const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(out.data(), signature, 8);
  putU16(out, 24, 0x3E);
  putU16(out, 26, 3);
  putU16(out, 28, 0xFFFE);
  // Sector sizes as powers of two, 2^9 = 512 and 2^6 = 64; they must agree with kSector and kMini.
  putU16(out, 30, 9);
  putU16(out, 32, 6);
  putU32(out, 44, fat);
  putU32(out, 48, firstDir_);
  putU32(out, 56, kCutoff);
  putU32(out, 60, firstMiniFat);
  putU32(out, 64, miniFatSectors);
  putU32(out, 68, firstDifat);
  putU32(out, 72, difat);
  for (uint32_t k = 0; k < 109; ++k) putU32(out, 76 + 4 * k, k < fat ? firstFat + k : kCfbNoEntry);
  // DIFAT sectors.
  for (uint32_t j = 0; j < difat; ++j) {
    const size_t at = sectorOffset(firstDifat + j);
    for (uint32_t k = 0; k < 127; ++k) {
      // The header covers FAT sectors 0 to 108, so the first DIFAT sector starts at 109 and the
      // second at 236.
      const uint32_t index = 109 + 127 * j + k;
      putU32(out, at + 4 * k, index < fat ? firstFat + index : kCfbNoEntry);
    }
    putU32(out, at + 508, j + 1 < difat ? firstDifat + j + 1 : kCfbEndOfChain);
  }
  // FAT.
  for (size_t i = 0; i < fatTable_.size(); ++i) putU32(out, sectorOffset(firstFat + static_cast<uint32_t>(i / 128)) + 4 * (i % 128), fatTable_[i]);
  // Directory.
  for (uint32_t i = 0; i < dirSectors * 4; ++i) {
    const size_t at = sectorOffset(firstDir_ + i / 4) + (i % 4) * 128;
    if (i >= entries_.size()) {
      putU32(out, at + 68, kCfbNoEntry);
      putU32(out, at + 72, kCfbNoEntry);
      putU32(out, at + 76, kCfbNoEntry);
      continue;
    }
    const CfbEntry &e = entries_[i];
    // The field has room for 32 UTF-16 units, one of them the terminator. The stored length is in
    // bytes and counts the terminator: "Root Entry" gives 22. High bytes stay zero from the fill.
    const size_t length = std::min<size_t>(e.name.size(), 31);
    for (size_t c = 0; c < length; ++c) out[at + 2 * c] = e.name[c];
    putU16(out, at + 64, static_cast<uint16_t>(2 * length + 2));
    out[at + 66] = static_cast<char>(e.type);
    out[at + 67] = 1;
    putU32(out, at + 68, e.left);
    putU32(out, at + 72, e.right);
    putU32(out, at + 76, e.child);
    putU32(out, at + 116, e.startSector);
    putU32(out, at + 120, e.size);
  }
  // MiniFAT and mini stream.
  for (size_t i = 0; i < size_t{miniFatSectors} * 128; ++i)
    putU32(out, sectorOffset(firstMiniFat + static_cast<uint32_t>(i / 128)) + 4 * (i % 128),
           i < miniFat.size() ? miniFat[i] : kCfbNoEntry);
  if (!mini.empty()) std::memcpy(out.data() + sectorOffset(firstMiniStream), mini.data(), mini.size());
  for (auto &[index, n] : large) {
    const CfbEntry &e = entries_[index];
    std::memcpy(out.data() + sectorOffset(e.startSector), e.data.data(), e.data.size());
  }
  return out;
}

}  // namespace img::test
