// The container format in one place: sizes and counts, special sector values, entry types,
// the values checked at open and written into new headers, the layouts used to read and write
// the records, and the fixed class identifiers written into new storages.
#pragma once

#include <cstddef>
#include <cstdint>

#include "im_gem2/storage.h"
#include "im_gem2/tavio.h"

namespace img::storage {

constexpr uint32_t kSectorSize = 512;            // sector shift 9
constexpr uint32_t kMiniSectorSize = 64;         // mini sector shift 6
constexpr uint32_t kMiniSectorsPerSector = kSectorSize / kMiniSectorSize;
constexpr uint32_t kEntriesPerTableSector = 128; // u32 entries of a FAT or MiniFAT sector
constexpr uint32_t kTableSectorBytes = kEntriesPerTableSector * 4;
constexpr uint32_t kDirEntrySize = 128;          // a directory entry in the file
constexpr uint32_t kDirEntriesPerSector = kSectorSize / kDirEntrySize;
constexpr uint32_t kMiniStreamCutoff = 4096;     // streams below this size live in the mini stream
constexpr uint32_t kWriteBufferSize = 4096;      // a written stream's buffer: eight sectors
constexpr uint32_t kRecordBufferSize = TAV_BUFFER_SIZE;  // a record's own buffer over a container file
constexpr uint32_t kMaxNameChars = 31;           // the name field: 31 UTF-16 units and a zero unit
constexpr uint32_t kNameFieldBytes = 64;

// The header: its first 76 bytes are read and written as a ContainerHeader, the rest holds
// the first FAT sector numbers (the DIFAT's head).
constexpr uint32_t kHeaderRecordBytes = 76;
constexpr uint32_t kHeaderDifatSlots = 109;      // FAT sector numbers kept in the header (76..511)
// A DIFAT sector: 127 FAT sector numbers, then the number of the next DIFAT sector.
constexpr uint32_t kDifatEntriesPerSector = 127;

// The records match the file's field order (file offsets in the comments of storage.h).
static_assert(offsetof(ContainerHeader, byteOrderMark) == 28);
static_assert(offsetof(ContainerHeader, fatSectorCount) == 44);
static_assert(offsetof(ContainerHeader, firstDifatSector) == 68);
static_assert(sizeof(ContainerHeader) == kHeaderRecordBytes);
static_assert(offsetof(DirEntry, nameLength) == kNameFieldBytes);
static_assert(offsetof(DirEntry, leftSibling) == 68);
static_assert(offsetof(DirEntry, child) == 76);
static_assert(offsetof(DirEntry, stateBits) == 96);
static_assert(offsetof(DirEntry, createdTime) == 104);  // the times are 8-aligned in memory
static_assert(offsetof(DirEntry, startSector) == 120);
static_assert(offsetof(DirEntry, reserved1) == 128);
static_assert(sizeof(DirEntry) == 136);

// Special values in allocation tables and links.
constexpr uint32_t kFreeSector = 0xFFFFFFFFu;   // free; also "no sector", "no entry"
constexpr uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr uint32_t kFatSector = 0xFFFFFFFDu;    // the sector holds part of the FAT
constexpr uint32_t kDifatSector = 0xFFFFFFFCu;  // the sector holds part of the DIFAT
constexpr uint32_t kNoEntry = 0xFFFFFFFFu;

// Entry types and colours.
constexpr uint8_t kTypeEmpty = 0;
constexpr uint8_t kTypeStorage = 1;
constexpr uint8_t kTypeStream = 2;
constexpr uint8_t kTypeRoot = 5;
constexpr uint8_t kRed = 0;
constexpr uint8_t kBlack = 1;

// Values checked at open and written into new headers.
constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint16_t kByteOrderMark = 0xFFFE;
constexpr uint16_t kSectorShift = 9;
constexpr uint16_t kMiniSectorShift = 6;
constexpr uint16_t kMinorVersion = 0x003E;
constexpr uint16_t kMajorVersion = 3;
constexpr uint8_t kRootClassId[16] = {0x70, 0xAE, 0x7B, 0xEA, 0x3B, 0xFB, 0xCD, 0x11,
                                      0xA9, 0x03, 0x00, 0xAA, 0x00, 0x51, 0x0E, 0xA3};
constexpr uint8_t kStorageClassId[16] = {0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                         0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Layouts of the structure reader and writer.
constexpr const char *kHeaderLayout = "8c16c5s10c8l";
constexpr const char *kDirEntryReadLayout = "64C1S2C3L16C1L2D2L2C";    // 126 file bytes
constexpr const char *kDirEntryWriteLayout = "64C1S2C3L16C1L2D2L2C2C"; // 128 file bytes

// Growth of the directory array: room for four entries at a time.
constexpr uint32_t kDirGrowEntries = 4;

}  // namespace img::storage
