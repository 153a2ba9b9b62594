// Global operator new and delete that count allocations. Every form is replaced, so that
// allocation and release always pair up (the sanitizers check that they do).
#include "counting_new.h"

#include <cstdlib>
#include <new>

namespace {
// Read by allocation_count; each counted new, including the nothrow forms, adds one, and no delete
// subtracts, so the count only grows.
std::size_t allocations = 0;
} // namespace

namespace test_support {
std::size_t allocation_count() {
  return allocations;
}
} // namespace test_support

namespace {
void* counted(std::size_t size) {
  ++allocations;
  // A zero-size request asks malloc for one byte, so every successful new returns a distinct
  // non-null pointer.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* counted(std::size_t size, std::align_val_t align) {
  ++allocations;
  const auto a = static_cast<std::size_t>(align);
  // aligned_alloc needs a size that is a multiple of the alignment, so size is rounded up: 10
  // bytes at alignment 16 gives (10 + 15) / 16 * 16 = 16.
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
// On failure this returns null instead of throwing; the count has already risen by one.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++allocations;
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept {
  // Passes the call to the scalar nothrow form, so each array allocation is counted once.
  return operator new(size, t);
}
// Every delete form ends in free, which accepts memory from both malloc and aligned_alloc; the
// size and alignment arguments go unused.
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
