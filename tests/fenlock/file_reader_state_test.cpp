// The reader's states and calls in any order, reopening, its lock, the package entry, and
// report lines inside a running simulation.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fenlock/file_reader_inspector.h"
#include "kernel/messages.h"
#include "kernel/output.h"
#include "kernel/simulator.h"
#include "reader_fixture.h"

namespace {

using namespace kernel::literals;
using fenlock_test::no_field;

using FileReaderState = fenlock_test::reader_fixture;

// The three starting points of a cell: closed is a fresh reader never opened, open_no_line has had
// open_file(main_path) only, and open_line has also read one line with next_line.
enum class state { closed, open_no_line, open_line };
enum class op { open_file, next_line, get_field, close_file };

// One expected outcome: the state built first, the call made in it, what that call gave, whether
// the reader is then open, its current line, and what one more next_line shows. Checking that
// following line exposes the file position; for {open_line, open_file} the line stays "1 0" and
// the next is "0 1", so the second open changed nothing and "Z Z" never appears.
struct state_cell {
  state from;
  op what;
  std::string result; // next_line: "true"/"false"; get_field: the value; else ""
  bool open_after;
  std::string line_after;     // the current line, or no_field
  std::string next_data_line; // what a following next_line gives, or no_field
};

// main_file has two data lines so a cell can tell the first line from the second. No cell expects
// other_file's text, so any open of other_path that took effect would show up as "Z Z".
const char* const main_file = "1 0\n0 1\n";
const char* const other_file = "Z Z\n";

TEST_F(FileReaderState, EveryOperationInEveryState) {
  // Traced cell: in open_line the current line is "1 0", a one-element get_field returns "1" and
  // leaves " 0" as the line, and the next next_line gives "0 1". With no current line, get_field
  // returns "0": field() prefills 'W', so the reader writes '0' itself.
  const std::vector<state_cell> cells = {
      {state::closed, op::open_file, "", true, no_field, "1 0"},
      {state::open_no_line, op::open_file, "", true, no_field, "1 0"},
      {state::open_line, op::open_file, "", true, "1 0", "0 1"},
      {state::closed, op::next_line, "false", false, no_field, no_field},
      {state::open_no_line, op::next_line, "true", true, "1 0", "0 1"},
      {state::open_line, op::next_line, "true", true, "0 1", no_field},
      {state::closed, op::get_field, "0", false, no_field, no_field},
      {state::open_no_line, op::get_field, "0", true, no_field, "1 0"},
      {state::open_line, op::get_field, "1", true, " 0", "0 1"},
      {state::closed, op::close_file, "", false, no_field, no_field},
      {state::open_no_line, op::close_file, "", false, no_field, no_field},
      {state::open_line, op::close_file, "", false, no_field, no_field},
  };
  const std::string main_path = write_file(main_file);
  const std::string other_path = write_file(other_file);
  for (const auto& c : cells) {
    SCOPED_TRACE("state " + std::to_string(static_cast<int>(c.from)) + ", operation " +
                 std::to_string(static_cast<int>(c.what)));
    // Each cell gets its own zeroed reader, so nothing carries over between cells. Repointing the
    // fixture's reader makes next(), field() and line_text() act on it.
    auto* r = fk.sim().construct_zeroed<fenlock::file_reader_t>();
    reader = r;
    if (c.from != state::closed) r->open_file(main_path);
    if (c.from == state::open_line) {
      ASSERT_TRUE(next());
    }
    std::string result;
    switch (c.what) {
    case op::open_file:
      // The first open of a closed reader takes main_path; a later one would be ignored.
      r->open_file(c.from == state::closed ? main_path : other_path);
      break;
    case op::next_line:
      result = next() ? "true" : "false";
      break;
    case op::get_field:
      result = field();
      break;
    case op::close_file:
      r->close_file();
      break;
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(fenlock::file_reader_inspector::is_open(*r), c.open_after);
    EXPECT_EQ(line_text(), c.line_after);
    // A false result is mapped to no_field so that it compares with the cell's next_data_line.
    const bool more = next();
    EXPECT_EQ(more ? line_text() : std::string(no_field), c.next_data_line);
    // Whatever the state and call, the lock is no longer held when the call returns.
    EXPECT_FALSE(fenlock::file_reader_inspector::lock(*r).held());
  }
  // None of the twelve cells prints a report or any other line.
  EXPECT_TRUE(new_output().empty());
}

// In "1 # c" the second field starts at '#', so the rest of the line is dropped. get_field then
// gives '0' with no current line while the file stays open, and the next next_line moves on to
// "0".
TEST_F(FileReaderState, CommentWhereAFieldBeginsDropsTheLine) {
  open_text("1 # c\n0\n");
  ASSERT_TRUE(next());
  EXPECT_EQ(field(), "1");
  EXPECT_EQ(field(), "0");
  EXPECT_EQ(line_text(), no_field);
  EXPECT_TRUE(fenlock::file_reader_inspector::is_open(*reader));
  EXPECT_EQ(field(), "0");
  ASSERT_TRUE(next());
  EXPECT_EQ(field(), "0");
}

TEST_F(FileReaderState, AfterTheEndEveryNextLineIsFalseUntilReopened) {
  const std::string path = write_file("1\n");
  reader->open_file(path);
  ASSERT_TRUE(next());
  // Three rounds show that the end-of-file state stays stable instead of happening only once.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(next());
    EXPECT_EQ(field(), "0");
    EXPECT_EQ(line_text(), no_field);
  }
  reader->close_file();
  reader->close_file(); // a second close does nothing
  EXPECT_FALSE(fenlock::file_reader_inspector::is_open(*reader));
  reader->open_file(path);
  ASSERT_TRUE(next());
  EXPECT_EQ(field(), "1");
}

// One line is read before the close, yet reopening the same file gives both lines again: an open
// starts at the top of the file it names.
TEST_F(FileReaderState, ReopeningReadsFromTheTopOfTheNamedFile) {
  const std::string first = write_file("1 0\n0 1\n");
  const std::string second = write_file("Z\nW\n");
  reader->open_file(first);
  ASSERT_TRUE(next());
  reader->close_file();
  reader->open_file(first);
  EXPECT_EQ(data_lines(), (std::vector<std::string>{"1 0", "0 1"}));
  reader->close_file();
  reader->open_file(second);
  EXPECT_EQ(data_lines(), (std::vector<std::string>{"Z", "W"}));
}

// The fatal error quotes the path as given and names a process. The failed open leaves the reader
// closed and its lock released, so next_line then reports false.
TEST_F(FileReaderState, OpenFailureIsFatalAndLeavesTheReaderClosed) {
  const std::string missing = "/nonexistent/fenlock/vectors.txt";
  try {
    reader->open_file(missing);
    FAIL() << "no fatal error";
  } catch (const kernel::fatal_error& e) {
    EXPECT_EQ(std::string(e.what()), "cannot open file \"" + missing + "\"");
    EXPECT_TRUE(e.names_process());
  }
  EXPECT_FALSE(fenlock::file_reader_inspector::is_open(*reader));
  EXPECT_FALSE(fenlock::file_reader_inspector::lock(*reader).held());
  EXPECT_FALSE(next());
  // An open reader ignores the path, even one that cannot be opened.
  open_text("1\n");
  EXPECT_NO_THROW(reader->open_file(missing));
  EXPECT_TRUE(next());
}

// A process that holds the reader's lock across a wait; another process then calls one
// operation while the lock is held.
struct lock_probe {
  fenlock::file_reader_t* reader;
  std::function<void()> operation;
  std::string failure; // the fatal error the call raised
  // Enters the reader's lock directly, keeps it across a 10 ns wait, then leaves it.
  static kernel::task holder(lock_probe& p) {
    fenlock::file_reader_inspector::lock(*p.reader).enter();
    co_await kernel::wait_for{10_ns};
    fenlock::file_reader_inspector::lock(*p.reader).leave();
  }
  // Calls at 5 ns, inside the holder's 10 ns window, so the call always meets a lock held by
  // another process. Catching the fatal error records its text instead of letting it end the run.
  static kernel::task caller(lock_probe& p) {
    co_await kernel::wait_for{5_ns};
    try {
      p.operation();
    } catch (const kernel::fatal_error& e) {
      p.failure = e.what();
    }
  }
};

const kernel::type_info holder_info{kernel::info_kind::process, "holder"};
const kernel::type_info caller_info{kernel::info_kind::process, "caller"};

// Each operation runs in its own fresh_kernel so every probe starts at time zero with an unheld
// lock. All four give the same message, and the lock is free at the end because the holder leaves
// it at 10 ns.
TEST_F(FileReaderState, EveryOperationTakesTheLock) {
  const std::string path = write_file("1\n");
  ieee::std_logic_vector v(ieee::index_range::to(0, 0));
  bool valid = false;
  const std::vector<std::pair<const char*, std::function<void(fenlock::file_reader_t&)>>> ops = {
      {"open_file", [&](fenlock::file_reader_t& r) { r.open_file(path); }},
      {"next_line", [&](fenlock::file_reader_t& r) { r.next_line(valid); }},
      {"get_field", [&](fenlock::file_reader_t& r) { r.get_field(v); }},
      {"close_file", [&](fenlock::file_reader_t& r) { r.close_file(); }},
  };
  for (const auto& op : ops) {
    SCOPED_TRACE(op.first);
    test_support::fresh_kernel k;
    auto* r = k.sim().construct_zeroed<fenlock::file_reader_t>();
    // A named reference, not a structured binding: clang 14 cannot capture those.
    const auto& call = op.second;
    // call refers to op.second, which lives for the whole loop iteration and so outlasts
    // k.sim().run().
    lock_probe p{r, [&call, r] { call(*r); }, {}};
    k.sim().register_process(holder_info, k.top(), lock_probe::holder(p));
    k.sim().register_process(caller_info, k.top(), lock_probe::caller(p));
    k.sim().run();
    EXPECT_EQ(p.failure, "internal error: protected object lock is held by another process");
    EXPECT_FALSE(fenlock::file_reader_inspector::lock(*r).held());
  }
}

// The lock can be re-entered by its holder. The guard sets depth 1, and after next_line, get_field
// and close_file the depth is 1 again, so each inner entry is paired with a leave and the outer
// hold survives.
TEST_F(FileReaderState, TheHolderMayCallOperationsUnderItsOwnLock) {
  open_text("1 0\n");
  kernel::lock_guard outer(fenlock::file_reader_inspector::lock(*reader));
  EXPECT_TRUE(next());
  EXPECT_EQ(field(), "1");
  EXPECT_EQ(fenlock::file_reader_inspector::lock(*reader).depth(), 1u);
  reader->close_file();
  EXPECT_EQ(fenlock::file_reader_inspector::lock(*reader).depth(), 1u);
}

// Calling elaborate twice still lists each package once. fenlock comes last, is owned by the
// library "work", and has a single child, the protected type file_reader_t, whose owner points
// back to the package.
TEST_F(FileReaderState, ElaborationRegistersThePackagesOnce) {
  fenlock::elaborate();
  fenlock::elaborate();
  std::vector<std::string> names;
  for (const kernel::type_info* p : fk.sim().packages()) names.emplace_back(p->name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"textio", "std_logic_1164", "std_logic_textio", "fenlock"}));
  const kernel::type_info& pkg = *fk.sim().packages().back();
  EXPECT_EQ(pkg.kind, kernel::info_kind::package);
  ASSERT_NE(pkg.owner, nullptr);
  EXPECT_EQ(pkg.owner->name, "work");
  ASSERT_EQ(pkg.children.size(), 1u);
  EXPECT_EQ(pkg.children[0]->kind, kernel::info_kind::protected_type);
  EXPECT_EQ(pkg.children[0]->name, "file_reader_t");
  EXPECT_EQ(pkg.children[0]->owner, &pkg);
}

// When std_logic_1164 is elaborated first, fenlock's elaborate adds only the missing packages and
// the final order is the same as before.
TEST_F(FileReaderState, ElaborationAfterIeeeAddsOnlyWhatIsMissing) {
  ieee::std_logic_1164_elaborate();
  fenlock::elaborate();
  std::vector<std::string> names;
  for (const kernel::type_info* p : fk.sim().packages()) names.emplace_back(p->name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"textio", "std_logic_1164", "std_logic_textio", "fenlock"}));
}

// A bench-like process: prints, reads a malformed field 10 ns later, prints again.
struct printing_bench {
  fenlock::file_reader_t* reader;
  ieee::std_logic_vector value{ieee::index_range::to(0, 0)};
  // Prints "before" at 0 ns, reads the line "x" 10 ns later, which raises a report, prints
  // "after", then waits forever so the process never ends.
  static kernel::task body(printing_bench& b) {
    kernel::standard_output().write_line("before");
    co_await kernel::wait_for{10_ns};
    bool valid = false;
    b.reader->next_line(valid);
    b.reader->get_field(b.value);
    kernel::standard_output().write_line("after");
    co_await kernel::wait_forever();
  }
};

// The report line falls between "before" and "after", so reports share the ordered output stream.
// Its time is the 10 ns of the read, and it names std_logic_textio.cpp, where READ reports.
TEST_F(FileReaderState, ReportLinesComeInOrderWithTheOtherOutput) {
  open_text("x\n");
  printing_bench b{reader};
  const kernel::type_info p0{kernel::info_kind::process, "P0"};
  fk.sim().register_process(p0, fk.top(), printing_bench::body(b));
  fk.sim().run();
  const auto lines = new_output();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "before");
  EXPECT_EQ(lines[2], "after");
  const auto r = fenlock_test::split_report(lines[1]);
  EXPECT_EQ(r.file, "ieee/src/std_logic_textio.cpp");
  EXPECT_EQ(r.when, "@10ns");
  EXPECT_EQ(r.kind, "(report error)");
  EXPECT_EQ(r.message, "STD_LOGIC_1164.READ(STD_ULOGIC_VECTOR) Error: Character 'x' read, expected "
                       "STD_ULOGIC literal.");
  // After the bad character the element is 'U', matching READ's all-'U' rule on error.
  EXPECT_EQ(b.value.pos(0), ieee::std_ulogic::U);
}

} // namespace
