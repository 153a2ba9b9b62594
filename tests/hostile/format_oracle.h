// The standard output a test bench program must write for a test-vector file, computed from the
// file format and the report-line rules alone, so that it can disagree with the programs.
#pragma once

#include <string>
#include <string_view>

namespace hostile {

// A bench as its output sees it: its name, how many input fields it takes, its gate's function
// on logic-value characters.
struct bench_model {
  std::string name;
  bool two_inputs;
  char (*gate)(char a, char b);
};

const bench_model& bench_named(std::string_view name);

// The whole expected output for the file's bytes. Report lines are given without their source
// location: from "@" (the time) on, as without_locations leaves them.
std::string expected_output(const bench_model& bench, std::string_view file);

// out with every report line's source location cut off, up to its "@".
std::string without_locations(std::string_view out);

} // namespace hostile
