// The one call upward from the stream layer: reads and seeks on a record whose docMode is set
// go to the compound-document layer, which defines these two functions (storage/).
//
// Both take the stream handle itself (the memory handle holding the StreamRecord with docMode
// set). The stream layer holds no lock on the record while it calls them. docRead reads the
// container through the same record with tavio::seekData and tavio::readData (door.h), which
// take the file or memory path whatever docMode says, so docMode stays set throughout.
//
// Writes and closes of compound streams never come here: such streams are callback streams
// whose procedure belongs to the compound layer.
#pragma once

#include <cstdint>

// Bytes read into destination (at most count), 0 at the end of the stream, -1 on failure.
int32_t docRead(void *stream, void *destination, uint32_t count);
// The new position inside the compound stream (clamped to 0 ... its size), -1 for a whence
// other than 0, 1 and 2.
int32_t docSeek(void *stream, int32_t offset, int32_t whence);
