// Offsets of the records hosts and tools read through GlobalLock; any change here breaks
// them, so the compiler checks each one.
#include <cstddef>

#include "im_gem2/tavio.h"

// Pins field offsets and record sizes at compile time, so that a moved, inserted or resized field
// stops the build; nothing here runs. The numbers assume 8-byte pointers: file fills bytes 0 to 7
// and buffer starts at 8. The asserts of each record follow its offsets upward, so the first one
// to fail lies closest to the change.
static_assert(offsetof(StreamRecord, file) == 0);
static_assert(offsetof(StreamRecord, buffer) == 8);
static_assert(offsetof(StreamRecord, bufferAddress) == 16);
static_assert(offsetof(StreamRecord, pos) == 24);
static_assert(offsetof(StreamRecord, last) == 28);
static_assert(offsetof(StreamRecord, limit) == 32);
static_assert(offsetof(StreamRecord, base) == 36);
// The buffer code also tests this field against kMemoryStreamMark to tell a memory stream from a
// file.
static_assert(offsetof(StreamRecord, next) == 40);
static_assert(offsetof(StreamRecord, dirty) == 44);
static_assert(offsetof(StreamRecord, growBy) == 48);
static_assert(offsetof(StreamRecord, length) == 52);
static_assert(offsetof(StreamRecord, writeBuffer) == 56);
static_assert(offsetof(StreamRecord, callback) == 64);
static_assert(offsetof(StreamRecord, hostStream) == 72);
static_assert(offsetof(StreamRecord, openFlags) == 80);
static_assert(offsetof(StreamRecord, handedIn) == 84);
static_assert(offsetof(StreamRecord, error) == 88);
static_assert(offsetof(StreamRecord, byteOrder) == 92);
static_assert(offsetof(StreamRecord, floatFormat) == 94);
static_assert(offsetof(StreamRecord, lineFormat) == 96);
// Pointer alignment leaves a gap here: lineFormat starts at 96, and the next multiple of 8 that
// clears it is 104.
static_assert(offsetof(StreamRecord, header) == 104);
static_assert(offsetof(StreamRecord, namedFile) == 112);
static_assert(offsetof(StreamRecord, docPos) == 116);
static_assert(offsetof(StreamRecord, ownsTables) == 120);
static_assert(offsetof(StreamRecord, docMode) == 124);
static_assert(offsetof(StreamRecord, isDocStream) == 128);
static_assert(offsetof(StreamRecord, fatTable) == 136);
static_assert(offsetof(StreamRecord, miniFatTable) == 144);
static_assert(offsetof(StreamRecord, miniStreamStart) == 152);
static_assert(offsetof(StreamRecord, startSector) == 156);
static_assert(offsetof(StreamRecord, docSize) == 160);
static_assert(offsetof(StreamRecord, childEntry) == 164);
static_assert(offsetof(StreamRecord, streamHolder) == 168);
static_assert(offsetof(StreamRecord, difatTable) == 176);
static_assert(offsetof(StreamRecord, dirEntryCount) == 184);
static_assert(offsetof(StreamRecord, entryIndex) == 192);
static_assert(offsetof(StreamRecord, directory) == 200);
static_assert(offsetof(StreamRecord, container) == 208);
// Catches a field added after container, which would shift none of the offsets above: 208 plus one
// 8-byte pointer is 216.
static_assert(sizeof(StreamRecord) == 216);

static_assert(offsetof(OpenDescriptor, source) == 0);
// Opening a memory block without the create bit writes the end marker's index back here, so this
// field carries data both ways.
static_assert(offsetof(OpenDescriptor, size) == 8);
static_assert(offsetof(OpenDescriptor, growBy) == 12);
static_assert(offsetof(OpenDescriptor, file) == 16);
static_assert(offsetof(OpenDescriptor, callback) == 24);
static_assert(offsetof(OpenDescriptor, callbackStream) == 32);
static_assert(sizeof(OpenDescriptor) == 40);

static_assert(offsetof(HostStreamObject, close) == 0);
// Five 8-byte pointers fit before this one, close included; adding another ahead of it would move
// control to 48.
static_assert(offsetof(HostStreamObject, control) == 40);
