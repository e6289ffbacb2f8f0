// A compound-document builder for tests, independent of the library: a few lines describe the
// entries and their data; build() lays out a valid container (header, directory, MiniFAT,
// mini stream, stream data, FAT, DIFAT) whose bytes a test can then damage at named offsets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace img::test {

constexpr uint32_t kCfbNoEntry = 0xFFFFFFFFu;
constexpr uint32_t kCfbEndOfChain = 0xFFFFFFFEu;
constexpr uint32_t kCfbFatSector = 0xFFFFFFFDu;
constexpr uint32_t kCfbDifatSector = 0xFFFFFFFCu;

struct CfbEntry {
  std::string name;  // 8-bit; widened to UTF-16LE in the file
  uint8_t type = 2;  // 1 storage, 2 stream, 5 root
  uint32_t left = kCfbNoEntry;
  uint32_t right = kCfbNoEntry;
  uint32_t child = kCfbNoEntry;
  std::string data;  // streams only
  // Filled in by build():
  uint32_t startSector = kCfbEndOfChain;
  uint32_t size = 0;
};

class CfbBuilder {
 public:
  CfbBuilder();  // entry 0 is the root, "Root Entry"
  // Adds an entry (not linked anywhere) and returns its index.
  uint32_t add(const std::string &name, uint8_t type, const std::string &data = "");
  uint32_t addStream(const std::string &name, const std::string &data) { return add(name, 2, data); }
  uint32_t addStorage(const std::string &name) { return add(name, 1); }
  CfbEntry &entry(uint32_t index) { return entries_[index]; }
  // Links `children` under `parent` as a right-leaning chain in the given order.
  void chainChildren(uint32_t parent, const std::vector<uint32_t> &children);
  // At least this many FAT sectors (the ones the data does not need are all free): to reach
  // DIFAT sizes with little data.
  void setMinFatSectors(uint32_t count) { minFat_ = count; }

  // The container's bytes.
  std::string build();
  // After build(): where things were put.
  uint32_t fatSectorCount() const { return fatCount_; }
  uint32_t difatSectorCount() const { return difatCount_; }
  uint32_t firstDirSector() const { return firstDir_; }
  const std::vector<uint32_t> &fat() const { return fatTable_; }

 private:
  std::vector<CfbEntry> entries_;
  uint32_t minFat_ = 1;
  uint32_t fatCount_ = 0, difatCount_ = 0, firstDir_ = 0;
  std::vector<uint32_t> fatTable_;
};

// Little-endian access to a byte string (sector n of a container starts at (n + 1) * 512).
uint32_t getU32(const std::string &bytes, size_t offset);
uint16_t getU16(const std::string &bytes, size_t offset);
void putU32(std::string &bytes, size_t offset, uint32_t value);
void putU16(std::string &bytes, size_t offset, uint16_t value);
inline size_t sectorOffset(uint32_t sector) { return (size_t{sector} + 1) * 512; }

}  // namespace img::test
