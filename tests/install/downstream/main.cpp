// Uses the installed ostrand and fenlock in a simulation of its own and prints what it found;
// reads files whose line ends fall at and around the text reader's load ends through the
// installed text I/O; and ends with lines that only the program's normal end writes out, the
// last of them printed by a global object's destructor.
// Its one argument is a folder for the files it makes.
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "fenlock/fenlock.h"
#include "ieee/std_logic_1164.h"
#include "kernel/messages.h"
#include "kernel/simulator.h"
#include "kernel/textio.h"
#include "kernel/type_info.h"
#include "ostrand/ostrand.h"

namespace {
// Of the earliest priority that a program may give its objects, as the library could give
// its own: destroyed after every other object of the program and the library.
struct last_words {
  ~last_words() { ostrand::print("printed by a global object's destructor"); }
};
[[gnu::init_priority(101)]] last_words last_words_object;

const kernel::type_info top_entity{kernel::info_kind::entity, "downstream", &kernel::library_work};
const kernel::type_info top_arch{kernel::info_kind::architecture, "main", &top_entity};

// The lines of text as LF, CR LF and a lone CR end them, split one byte at a time.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::string current;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') {
      current += text[i];
      continue;
    }
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    lines.push_back(current);
    current.clear();
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}

std::vector<std::string> read_lines(const std::string& path) {
  kernel::text_file file;
  file.open(path);
  std::vector<std::string> lines;
  kernel::line l;
  while (!file.at_end()) {
    file.read_line(l);
    lines.emplace_back(l.view());
  }
  return lines;
}

// Files whose first line end ends at, just before or just after a load's end, followed by an
// empty line and a last one: prints how many read as the plain split does, and each that
// does not.
void read_boundary_files(const std::string& folder) {
  int files = 0;
  int whole = 0;
  for (const std::size_t load_end : {std::size_t{65536}, std::size_t{131072}}) {
    for (const std::string_view end : {"\n", "\r\n", "\r"}) {
      for (const std::string_view empty : {"\n", "\r\n", "\r"}) {
        for (std::size_t at = load_end - 2; at <= load_end + 2; ++at) {
          const std::string text =
              std::string(at - end.size(), 'x') + std::string(end) + std::string(empty) + "last\n";
          const std::string path = folder + "/boundary.txt";
          std::ofstream(path, std::ios::binary) << text;
          ++files;
          if (read_lines(path) == split_lines(text)) {
            ++whole;
          } else {
            std::printf("misread: line end %zu bytes, ending at %zu\n", end.size(), at);
          }
        }
      }
    }
  }
  std::printf("boundary files read whole: %d of %d\n", whole, files);
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  // No simulator yet: the package entry reports what is missing.
  try {
    ostrand::elaborate();
    std::puts("elaborated without a simulator");
    return 1;
  } catch (const kernel::fatal_error& e) {
    std::printf("%s\n", e.what());
  }

  kernel::simulator sim;
  auto* top = static_cast<kernel::instance*>(sim.allocate_zeroed(sizeof(kernel::instance)));
  top->info = &top_arch;
  sim.register_top(8, top_arch, *top);
  ostrand::elaborate();
  fenlock::elaborate();
  for (const kernel::type_info* p : sim.packages()) {
    std::printf("package %s.%s\n", std::string(p->owner->name).c_str(),
                std::string(p->name).c_str());
  }
  std::printf("nop %s\n", ieee::to_string(ostrand::nop).c_str());
  std::printf("to_slv(to_opcode(nop)) %s\n",
              ieee::to_string(ostrand::to_slv(ostrand::to_opcode(ostrand::nop))).c_str());
  std::printf("[%s]\n", ostrand::pad_left(42, 5).c_str());
  read_boundary_files(argv[1]);
  // What follows goes through the library's standard output, which nothing flushes here: the
  // program's return writes it out.
  std::fflush(stdout);
  ostrand::print("printed by the library, written at the end");
  kernel::report(kernel::source_loc{"downstream.cpp", 1, 1}, kernel::report_kind::report,
                 kernel::severity::note, "a report line, written at the end");
  return 0;
}
