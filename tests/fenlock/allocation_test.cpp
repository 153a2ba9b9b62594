// Steady-state reading does not allocate: the reader reuses its line, fields use a fixed
// buffer, and the decodings need no temporary. Global operator new is counted here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "fenlock/fenlock.h"
#include "ieee/std_logic_textio.h"
#include "test_support.h"

namespace {
bool counting = false;
std::size_t allocations = 0;

void* counted_alloc(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* counted_alloc(std::size_t size, std::align_val_t align) {
  if (counting) ++allocations;
  const auto a = static_cast<std::size_t>(align);
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}
} // namespace

// Every form is replaced, so that allocation and release always pair up (the sanitizers
// check that they do).
void* operator new(std::size_t size) {
  return counted_alloc(size);
}
void* operator new[](std::size_t size) {
  return counted_alloc(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return counted_alloc(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept {
  return operator new(size, t);
}
void* operator new(std::size_t size, std::align_val_t a) {
  return counted_alloc(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return counted_alloc(size, a);
}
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

namespace {

struct count_scope {
  count_scope() {
    allocations = 0;
    counting = true;
  }
  ~count_scope() { counting = false; }
};

TEST(FileReaderAllocation, ReadingLinesAndFieldsDoesNotAllocate) {
  test_support::fresh_kernel fk;
  std::string text = "# header\n";
  const int lines = 2000;
  for (int i = 0; i < lines; ++i) {
    text += (i % 2 == 0 ? "1 0 0xA5 10ZW  # note\r\n" : "\t0 1 0x5a WZ01\n\n  # c\n");
  }
  const std::string path = test_support::write_temp_file(text);
  auto* reader = fk.sim().construct_zeroed<fenlock::file_reader_t>();
  ieee::std_logic_vector a(ieee::index_range::to(0, 0));
  ieee::std_logic_vector b(ieee::index_range::to(0, 0));
  ieee::std_logic_vector c(ieee::index_range::downto(7, 0));
  ieee::std_logic_vector d(ieee::index_range::to(0, 3));
  reader->open_file(path);
  bool valid = false;
  auto read_one = [&] {
    reader->next_line(valid);
    if (!valid) return false;
    reader->get_field(a);
    reader->get_field(b);
    reader->get_field(c);
    reader->get_field(d);
    return true;
  };
  ASSERT_TRUE(read_one()); // the first line sizes the line storage
  int read = 1;
  std::size_t seen;
  {
    count_scope scope;
    while (read_one()) ++read;
    seen = allocations;
  }
  EXPECT_EQ(seen, 0u);
  EXPECT_EQ(read, lines);
  EXPECT_EQ(ieee::to_string(c), "01011010"); // the last line's fields were decoded
  EXPECT_EQ(ieee::to_string(d), "WZ01");
  reader->close_file();
  test_support::remove_temp_files();
}

TEST(FileReaderAllocation, WideDecodingDoesNotAllocate) {
  test_support::fresh_kernel fk;
  kernel::line l;
  l.assign(std::string(4096, '1'));
  kernel::line h;
  h.assign(std::string(1024, 'F'));
  ieee::std_logic_vector v(ieee::index_range::to(0, 4095));
  std::size_t seen;
  {
    count_scope scope;
    ieee::read(l, v);
    ieee::hread(h, v);
    seen = allocations;
  }
  EXPECT_EQ(seen, 0u);
  EXPECT_EQ(ieee::to_string(v), std::string(4096, '1'));
}

} // namespace
