#include "kernel/scratch.h"

#include <algorithm>
#include <cstdint>

namespace kernel {

void* scratch_stack::allocate(std::size_t size, std::size_t align) {
  for (;;) {
    if (current_ < blocks_.size()) {
      block& b = blocks_[current_];
      // Align the address itself, not just the offset within the block.
      const auto base = reinterpret_cast<std::uintptr_t>(b.data.get());
      const std::size_t start = (base + used_ + align - 1) / align * align - base;
      if (start + size <= b.size) {
        used_ = start + size;
        return b.data.get() + start;
      }
      // Move on to the next block; a later release can come back to this one.
      if (current_ + 1 < blocks_.size() && blocks_[current_ + 1].size >= size + align) {
        ++current_;
        used_ = 0;
        continue;
      }
    }
    // A new block, large enough for the request, after the blocks in use. Blocks past the
    // current one that are too small are dropped: nothing above the current block is live.
    const std::size_t want = std::max<std::size_t>(4096, (size + align) * 2);
    const std::size_t at = blocks_.empty() ? 0 : current_ + 1;
    blocks_.resize(at);
    blocks_.push_back({std::make_unique<std::byte[]>(want), want});
    current_ = at;
    used_ = 0;
  }
}

std::size_t scratch_stack::reserved() const {
  std::size_t total = 0;
  for (const auto& b : blocks_) total += b.size;
  return total;
}

} // namespace kernel
