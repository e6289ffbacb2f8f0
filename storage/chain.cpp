// Chain walking: the exported lookups and the remembering walker the stream reader uses.
#include "storage/chain.h"

#include "im_gem2/storage.h"
#include "storage/format.h"

extern "C" {

uint32_t tavGetSect(uint32_t start, uint32_t offset, uint32_t unit, const uint32_t *table, uint32_t bound) {
  if (start >= bound || table == nullptr || unit == 0) return start;
  uint32_t steps = offset / unit;
  uint32_t s = start;
  // At most offset / unit steps: the walk is bounded even when the chain loops.
  while (steps > 0) {
    s = table[s];
    --steps;
    if (s >= bound) break;
  }
  return s;
}

uint32_t tavGetEndSect(uint32_t start, const uint32_t *table) {
  if (table == nullptr) return start;
  uint32_t s = start;
  // Chains built in memory end in the end-of-chain mark. A free or table mark in the way (a
  // chain that was never finished) ends the walk too instead of indexing with it, and Brent's
  // cycle check stops a chain that loops: the walk is bounded either way.
  uint32_t power = 1, lambda = 0, tortoise = start;
  while (table[s] != img::storage::kEndOfChain && table[s] < img::storage::kDifatSector) {
    s = table[s];
    if (s == tortoise) break;  // looped back: no end to find
    if (++lambda == power) {
      tortoise = s;
      power <<= 1;
      lambda = 0;
    }
  }
  return s;
}

}  // extern "C"

namespace img::storage {

void ChainWalker::reset(uint32_t start, const uint32_t *table, uint32_t bound) {
  ready_ = true;
  start_ = start;
  table_ = table;
  bound_ = bound;
  index_ = 0;
  sector_ = start;
  checked_ = 0;
  ended_ = false;
  seen_.clear();
}

bool ChainWalker::sectorAt(uint32_t index, uint32_t *sector) {
  if (!ready_ || table_ == nullptr) return false;
  if (checked_ == 0 && !ended_) {
    if (start_ >= bound_) {
      ended_ = true;
      return false;
    }
    seen_.assign(bound_, false);
    seen_[start_] = true;
    checked_ = 1;
  }
  if (index < checked_) {
    // Known part of the chain: walk from the cursor when it lies before, else from the start.
    if (index < index_) {
      index_ = 0;
      sector_ = start_;
    }
    while (index_ < index) {
      sector_ = table_[sector_];
      ++index_;
    }
    *sector = sector_;
    return true;
  }
  if (ended_) return false;
  // Move the cursor to the last checked position, then check new positions one by one.
  if (index_ > checked_ - 1) {
    index_ = 0;
    sector_ = start_;
  }
  while (index_ < checked_ - 1) {
    sector_ = table_[sector_];
    ++index_;
  }
  while (index_ < index) {
    const uint32_t next = table_[sector_];
    if (next >= bound_ || seen_[next]) {  // the chain ends, leaves the table or loops here
      ended_ = true;
      return false;
    }
    seen_[next] = true;
    sector_ = next;
    ++index_;
    checked_ = index_ + 1;
  }
  *sector = sector_;
  return true;
}

}  // namespace img::storage
