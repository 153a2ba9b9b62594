// Global operator new and delete that count allocations, so the benchmarks can show that the
// steady state of each piece allocates nothing.
#include "counting_new.h"

#include <cstdlib>
#include <new>

namespace micro {
// Raised once by every counting operator new call below, before its allocation is tried, so failed
// requests count too; no operator delete lowers it.
std::size_t allocation_count = 0;
} // namespace micro

namespace {
void* counted(std::size_t size) {
  ++micro::allocation_count;
  // A zero-byte request asks malloc for one byte instead, because malloc(0) may return null, which
  // would be thrown as bad_alloc.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* counted(std::size_t size, std::align_val_t align) {
  ++micro::allocation_count;
  const auto a = static_cast<std::size_t>(align);
  // aligned_alloc wants a size that is a multiple of the alignment, so size is rounded up; for
  // example, size 10 with alignment 16 gives (10 + 15) / 16 * 16 = 16.
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) {
  return counted(size);
}
void* operator new[](std::size_t size) {
  return counted(size);
}
void* operator new(std::size_t size, std::align_val_t a) {
  return counted(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return counted(size, a);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++micro::allocation_count;
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept {
  // Forwards to the single-object nothrow form, which counts the call once.
  return operator new(size, t);
}
// Every delete form calls free, which releases memory from both malloc and aligned_alloc, so the
// size and alignment arguments are not needed.
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
