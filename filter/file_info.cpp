// File information: the record a host asks GetFileInfo to fill, and InfoPut that fills it.
#include <climits>
#include <cstddef>
#include <cstring>

#include "im_gem2/filter.h"

static_assert(offsetof(FileInformation, item1) == 8);
static_assert(offsetof(FileInformation, item3) == 16);
static_assert(offsetof(FileInformation, item2) == 24);
static_assert(offsetof(FileInformation, item4) == 32);
static_assert(offsetof(FileInformation, item7) == 44);
static_assert(offsetof(FileInformation, item8) == 48);
static_assert(offsetof(FileInformation, item9) == 52);
static_assert(offsetof(FileInformation, itemMask) == 56);

namespace {

enum class ItemKind { Positive, AtLeastOne, Flag };

struct ItemPlace {
  size_t offset;
  size_t width;
  ItemKind kind;
};

// Items 1 to 9: where each lies in the record and which values it takes.
constexpr ItemPlace kItems[9] = {
    {offsetof(FileInformation, item1), sizeof(double), ItemKind::Positive},
    {offsetof(FileInformation, item2), sizeof(double), ItemKind::Positive},
    {offsetof(FileInformation, item3), sizeof(int32_t), ItemKind::AtLeastOne},
    {offsetof(FileInformation, item4), sizeof(int32_t), ItemKind::AtLeastOne},
    {offsetof(FileInformation, item5), sizeof(int32_t), ItemKind::AtLeastOne},
    {offsetof(FileInformation, item6), sizeof(int32_t), ItemKind::AtLeastOne},
    {offsetof(FileInformation, item7), sizeof(int32_t), ItemKind::AtLeastOne},
    {offsetof(FileInformation, item8), sizeof(uint32_t), ItemKind::Flag},
    {offsetof(FileInformation, item9), sizeof(int32_t), ItemKind::AtLeastOne},
};

constexpr size_t kMaskOffset = offsetof(FileInformation, itemMask);
constexpr size_t kMaskEnd = kMaskOffset + sizeof(uint32_t);
constexpr int32_t kSizeFieldEnd = sizeof(int32_t);

// The record's size as a count of bytes; 0 for a negative one.
size_t recordSize(const FileInformation *info) { return info->size < 0 ? 0 : static_cast<size_t>(info->size); }

bool inRange(const ItemPlace &item, const void *value) {
  if (item.kind == ItemKind::Positive) {
    double number;
    std::memcpy(&number, value, sizeof number);
    return number > 0.0;
  }
  int32_t number;
  std::memcpy(&number, value, sizeof number);
  return item.kind == ItemKind::Flag ? (number == 0 || number == 1) : number >= 1;
}

}  // namespace

extern "C" {

int32_t iGetFileInfo(void *, FileInformation *, void *) { return 0; }

int32_t GetFileInfo(const char *name, FileInformation *info, void *handle, StreamCallback streamProc) {
  // Without its size field in the record there is no telling how much of it may be written.
  if (info == nullptr || info->size < kSizeFieldEnd) return 0;
  // The stream library may hand the name to the host's procedure, which may write to it. A
  // name too long to be a path opens nothing.
  char nameCopy[PATH_MAX] = {};
  const bool named = name != nullptr && name[0] != '\0';
  if (named && strnlen(name, sizeof nameCopy) == sizeof nameCopy) return 0;
  if (named) std::strcpy(nameCopy, name);
  void *stream = nullptr;
  void *locked = nullptr;
  if (streamProc != nullptr) {
    OpenDescriptor descriptor{};
    descriptor.source = handle;
    descriptor.callback = streamProc;
    stream = tavOpen(nameCopy, &descriptor, TAV_OPEN_READ);
  } else if (handle != nullptr && !named) {
    locked = GlobalLock(handle);
    OpenDescriptor descriptor{};
    descriptor.source = &locked;
    descriptor.size = GlobalSize(handle);
    if (locked != nullptr) stream = tavOpen(nullptr, &descriptor, TAV_OPEN_READ);
  } else if (named) {
    stream = tavOpen(nameCopy, nullptr, TAV_OPEN_READ);
  }
  std::memset(reinterpret_cast<char *>(info) + kSizeFieldEnd, 0, recordSize(info) - kSizeFieldEnd);
  const int32_t result = iGetFileInfo(stream, info, nullptr);
  if (stream != nullptr) tavClose(stream);
  if (locked != nullptr) GlobalUnlock(handle);
  return result;
}

int32_t InfoPut(FileInformation *info, int32_t item, const void *value) {
  if (item < 1 || item > 9 || info == nullptr) return IMG_INFO_BAD_ITEM;
  const ItemPlace &place = kItems[item - 1];
  if (value == nullptr || !inRange(place, value)) return IMG_INFO_BAD_VALUE;
  // Nothing is written beyond the size the record states.
  const size_t size = recordSize(info);
  if (size < place.offset + place.width) return IMG_INFO_BAD_ITEM;
  std::memcpy(reinterpret_cast<char *>(info) + place.offset, value, place.width);
  if (size >= kMaskEnd) info->itemMask |= 1u << (item - 1);
  return 0;
}

}  // extern "C"
