// Walking sector chains through an allocation table.
#pragma once

#include <cstdint>
#include <vector>

namespace img::storage {

// Finds the sector at a given index of one chain, remembering where the last lookup ended so
// that reading a stream front to back costs one table step per sector. The first walk over
// each part of the chain marks the sectors it meets; a sector met twice means the chain loops,
// and the chain then ends there. A walk therefore never takes more steps than the table has
// entries.
class ChainWalker {
 public:
  // Starts over for a chain from `start` through `table` of `bound` entries.
  void reset(uint32_t start, const uint32_t *table, uint32_t bound);
  // The sector at `index`, or false when the chain ends, leaves the table or loops first.
  bool sectorAt(uint32_t index, uint32_t *sector);
  // True when reset for this chain and table.
  bool isFor(uint32_t start, const uint32_t *table, uint32_t bound) const {
    return ready_ && start_ == start && table_ == table && bound_ == bound;
  }

 private:
  bool ready_ = false;
  uint32_t start_ = 0;
  const uint32_t *table_ = nullptr;
  uint32_t bound_ = 0;
  uint32_t index_ = 0;      // the cursor: chain position index_ holds sector_
  uint32_t sector_ = 0;
  uint32_t checked_ = 0;    // positions 0 .. checked_-1 are known to lie in the table, loop-free
  bool ended_ = false;      // the chain ends (or loops) right after position checked_-1
  std::vector<bool> seen_;  // sectors met at positions below checked_
};

}  // namespace img::storage
