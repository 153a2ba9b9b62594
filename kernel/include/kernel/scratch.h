// Per-process last-in-first-out scratch memory: mark, allocate, release to a mark.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace kernel {

class scratch_stack {
public:
  struct mark_t {
    std::size_t block;  // block in use at the mark
    std::size_t offset; // bytes used in that block at the mark
  };

  mark_t mark() const { return {current_, used_}; }
  // Memory that stays valid, and does not move, until the stack is released below it.
  void* allocate(std::size_t size, std::size_t align = alignof(std::max_align_t));
  void release(mark_t m) {
    current_ = m.block;
    used_ = m.offset;
  }
  // Bytes held by the stack's blocks: memory is kept for reuse, never returned early.
  std::size_t reserved() const;

private:
  struct block {
    std::unique_ptr<std::byte[]> data;
    std::size_t size;
  };
  std::vector<block> blocks_;
  std::size_t current_ = 0; // index of the block being filled
  std::size_t used_ = 0;    // bytes used in blocks_[current_]
};

// Releases a scratch stack to the mark taken at construction.
class scratch_scope {
public:
  explicit scratch_scope(scratch_stack& s) : stack_(s), mark_(s.mark()) {}
  ~scratch_scope() { stack_.release(mark_); }
  scratch_scope(const scratch_scope&) = delete;
  scratch_scope& operator=(const scratch_scope&) = delete;

private:
  scratch_stack& stack_;
  scratch_stack::mark_t mark_;
};

} // namespace kernel
