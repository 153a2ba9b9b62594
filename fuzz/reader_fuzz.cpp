// The test-vector reader over arbitrary file bytes and call sequences, against a model of the
// file format and of the reader's state table.
//
// Input: byte 0 gives the number of calls; each of the next bytes one call: below 142
// get_field into a vector of width (byte mod 71), below 220 next_line, below 238 open_file,
// otherwise close_file. The remaining bytes are the file. close_file ends every sequence.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fenlock/fenlock.h"
#include "fenlock/file_reader_inspector.h"
#include "fuzz_support.h"

namespace {

// The reader as the format rules and its state table describe it.
class reader_model {
public:
  // For example the bytes "a\r\nb" give the lines "a" and "b", and "a\n" gives only "a", because a
  // line end clears pending; no bytes give no lines.
  explicit reader_model(std::string_view bytes) {
    // LF, CR LF and a lone CR end a line; a last line without a line end is a line.
    std::string line;
    bool pending = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c == '\n' || c == '\r') {
        lines_.push_back(line);
        line.clear();
        pending = false;
        // The LF of a CR LF pair is skipped so that it does not end a second, empty line:
        // "a\r\n\nb" gives "a", "" and "b".
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      } else {
        line += c;
        pending = true;
      }
    }
    if (pending) lines_.push_back(line);
  }

  // Opening a file that is already open keeps the read position; opening after close_file starts
  // again at the first line.
  void open_file() {
    if (open_) return;
    open_ = true;
    next_ = 0;
  }

  // The current line is dropped before the search, so a false result leaves none. Lines that are
  // empty after their leading blanks and tabs, or start with '#', are skipped: "  # c", "" and "
  // x" make "x" current.
  bool next_line() {
    if (!open_) return false;
    current_.reset();
    while (next_ < lines_.size()) {
      std::string l = lines_[next_++];
      // On an all-blank line find_first_not_of gives npos, and the min with the size erases the
      // whole line.
      l.erase(0, std::min(l.find_first_not_of(" \t"), l.size()));
      if (!l.empty() && l[0] != '#') {
        current_ = l;
        return true;
      }
    }
    return false;
  }

  // The value get_field gives into n elements, and the report its decoding prints.
  fuzz::decoded get_field(std::size_t n) {
    // Without a current line every call gives n '0' elements.
    fuzz::decoded zeros{std::string(n, '0'), 0, {}};
    if (!current_) return zeros;
    std::string& l = *current_;
    l.erase(0, std::min(l.find_first_not_of(" \t"), l.size()));
    // A '#' ends the line's fields: the current line is dropped, so later get_field calls also
    // give zeros until next_line.
    if (!l.empty() && l[0] == '#') {
      current_.reset();
      return zeros;
    }
    if (l.empty()) return zeros;
    // A field runs up to a blank, tab or '#', at most 64 characters, and the rest stays in the
    // current line: "0x1F 10#c" gives "0x1F" as hex digits "1F", then "10", then drops the line.
    const std::size_t length =
        std::min<std::size_t>(std::min(l.find_first_of(" \t#"), l.size()), 64);
    const std::string field = l.substr(0, length);
    l.erase(0, length);
    // A bare "0x" has only two characters, so it goes to model_read, not model_hread.
    if (field.size() > 2 && field[0] == '0' && (field[1] == 'x' || field[1] == 'X')) {
      return fuzz::model_hread(std::string_view(field).substr(2), n);
    }
    return fuzz::model_read(field, n);
  }

  // Only the current line and the open flag change; open_file resets the read position.
  void close_file() {
    if (!open_) return;
    current_.reset();
    open_ = false;
  }

  bool is_open() const { return open_; }
  const std::optional<std::string>& current_line() const { return current_; }

private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
  bool open_ = false;
  std::optional<std::string> current_;
};

// An in-memory file whose /proc/self/fd path the reader opens by name; it is created once per
// process and rewritten for each input.
struct file_holder {
  int fd;
  std::string path;
  file_holder() {
    fd = ::memfd_create("fuzz-vectors", 0);
    if (fd < 0) fuzz::fail("memfd_create failed");
    path = "/proc/self/fd/" + std::to_string(fd);
  }
  void write(const std::uint8_t* data, std::size_t size) {
    // Truncating first keeps a longer earlier input from leaving its tail in the file.
    if (::ftruncate(fd, 0) != 0) fuzz::fail("ftruncate failed");
    std::size_t done = 0;
    while (done < size) {
      // pwrite may write fewer bytes than asked, so the loop goes on from where it stopped; a zero
      // or negative count ends the run.
      const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
      if (n <= 0) fuzz::fail("pwrite failed");
      done += static_cast<std::size_t>(n);
    }
  }
};

// Compares the reader's inner state, read through the inspector, with the model after every call.
template <typename Describe>
void check_state(fenlock::file_reader_t& reader, const reader_model& model, Describe after) {
  fuzz::check(fenlock::file_reader_inspector::is_open(reader) == model.is_open(),
              [&] { return std::string(after() + ": open state"); });
  const kernel::line* l = fenlock::file_reader_inspector::current_line(reader);
  const auto& m = model.current_line();
  fuzz::check((l != nullptr) == m.has_value(),
              [&] { return std::string(after() + ": has a current line"); });
  if (l != nullptr) {
    fuzz::check(l->view() == *m, [&] {
      return std::string(after() + ": current line \"" + std::string(l->view()) +
                         "\", expected \"" + *m + "\"");
    });
  }
  fuzz::check(!fenlock::file_reader_inspector::lock(reader).held(),
              [&] { return std::string(after() + ": the lock is free between calls"); });
}

fuzz::output_sink& sink() {
  static fuzz::output_sink s;
  return s;
}

file_holder& file() {
  static file_holder f;
  return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The call count is clamped so the call bytes fit; for data {5, a, b}, count is 2 and the file
  // is empty.
  const std::size_t count = std::min<std::size_t>(data[0], size - 1);
  const std::uint8_t* ops = data + 1;
  const std::uint8_t* bytes = data + 1 + count;
  const std::size_t byte_count = size - 1 - count;
  file().write(bytes, byte_count);
  // Discards output left from earlier inputs.
  sink().take();

  reader_model model(std::string_view(reinterpret_cast<const char*>(bytes), byte_count));
  auto reader = std::make_unique<fenlock::file_reader_t>();
  check_state(*reader, model, [] { return std::string("construction"); });
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t op = ops[i];
    const auto at = [&] { return std::string("call " + std::to_string(i)); };
    // Ops 0 to 70 give a descending vector of width op, ops 71 to 141 an ascending one from 1: op
    // 75 gives width 4, range 1 to 4.
    if (op < 142) {
      const std::size_t width = op % 71;
      auto elements = std::make_unique<ieee::std_ulogic[]>(width);
      // 0xaa is no value code, so an element that get_field leaves unwritten shows as '?' in
      // chars_of.
      std::memset(elements.get(), 0xaa, width);
      const auto w = static_cast<std::int32_t>(width);
      const ieee::slv_ref value(elements.get(), op < 71 ? ieee::index_range::downto(w - 1, 0)
                                                        : ieee::index_range::to(1, w));
      const fuzz::decoded expected = model.get_field(width);
      reader->get_field(value);
      const std::string got = fuzz::chars_of(elements.get(), width);
      const auto what = [&] {
        return std::string(at() + " (get_field, width " + std::to_string(width) + ")");
      };
      fuzz::check(got.find('?') == std::string::npos,
                  [&] { return std::string(what() + ": every element is a value code"); });
      // The value is all '0', all 'U' or decoded from the field: the model says which.
      fuzz::check(got == expected.value, [&] {
        return std::string(what() + ": value " + got + ", expected " + expected.value);
      });
      const std::string out = fuzz::without_locations(sink().take());
      fuzz::check(out == expected.report, [&] {
        return std::string(what() + ": reports \"" + out + "\", expected \"" + expected.report +
                           "\"");
      });
      check_state(*reader, model, what);
    } else if (op < 220) {
      bool valid = true;
      reader->next_line(valid);
      fuzz::check(valid == model.next_line(),
                  [&] { return std::string(at() + " (next_line): valid"); });
      check_state(*reader, model, [&] { return at() + " (next_line)"; });
    } else if (op < 238) {
      reader->open_file(file().path);
      model.open_file();
      check_state(*reader, model, [&] { return at() + " (open_file)"; });
    } else {
      reader->close_file();
      model.close_file();
      check_state(*reader, model, [&] { return at() + " (close_file)"; });
    }
  }
  // Closing here makes every sequence end with a closed file, whatever the calls left.
  reader->close_file();
  model.close_file();
  check_state(*reader, model, [] { return std::string("the last close_file"); });
  // Output is taken only after get_field calls, so anything that other calls print is still in the
  // sink here.
  fuzz::check(sink().take().empty(),
              [&] { return std::string("calls other than get_field print nothing"); });
  return 0;
}
