/*
 * Runs a compiled design as a program. It reads the run options, checks that the design was built
 * for this kernel's integer and time widths, elaborates it through entry, then simulates unless
 * --no-run was given. A fatal_error or a failed allocation becomes error lines on standard output
 * through print_fatal, and exit status 1. Success flushes the output and returns 0. The
 * elaborating flag decides whether the last line reports an elaboration failure or a simulation
 * failure.
 */
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/messages.h"
#include "kernel/output.h"
#include "kernel/simulator.h"
#include "kernel/unit.h"

namespace kernel {

namespace {

// Prints the fatal error lines; the buffered output written before the error comes first.
void print_fatal(std::string_view invocation, const fatal_error& e, const simulator& s,
                 bool elaborating) {
  output_stream& out = standard_output();
  // When the failure was itself a write to the output, the buffered lines are dropped instead of
  // being written ahead of the error lines.
  if (std::string_view(e.what()) == "text_write failed") out.discard();
  std::string prefix(invocation);
  prefix.append(":error: ");
  try {
    // An empty message prints only the closing line.
    if (*e.what() != '\0') {
      out.write_line(prefix + e.what());
      if (e.names_process() && s.failed_process() != nullptr) {
        out.write_line("in process " + s.failed_process()->path());
      }
    }
    out.write_line(prefix + (elaborating ? "error during elaboration" : "simulation failed"));
    out.try_flush();
  } catch (const fatal_error&) {
    // Standard output itself has failed: there is nowhere left to say anything.
    out.discard();
  }
}

} // namespace

int run_program(int argc, char** argv, void (*entry)(), const settings_descriptor& settings) {
  // With no argv[0], messages start "simulation:error: ".
  const std::string_view invocation = argc > 0 ? argv[0] : "simulation";
  install_signal_handlers();
  simulator s;
  bool elaborating = true;
  try {
    std::vector<std::string> generics;
    bool no_run = false;
    for (int i = 1; i < argc; ++i) {
      const std::string_view arg(argv[i]);
      if (arg == "--no-run") {
        no_run = true;
      } else if (arg.starts_with("-g") && arg.find('=') != std::string_view::npos &&
                 arg.find('=') > 2) {
        generics.emplace_back(arg.substr(2));
      } else {
        fatal("unrecognised argument '" + std::string(arg) +
              "' (run options: -gNAME=VALUE, --no-run)");
      }
    }
    // A mismatch in either width stops the run before anything is elaborated.
    if (settings.integer_bits != kernel_settings.integer_bits ||
        settings.time_bits != kernel_settings.time_bits) {
      fatal("design unit was built for integer " + std::to_string(settings.integer_bits) +
            " bits and time " + std::to_string(settings.time_bits) +
            " bits; this kernel has integer " + std::to_string(kernel_settings.integer_bits) +
            " bits and time " + std::to_string(kernel_settings.time_bits) + " bits");
    }
    s.set_generic_overrides(std::move(generics));
    entry();
    // The flag is cleared only once entry returns. A throw from entry reports "error during
    // elaboration", and a throw from run reports "simulation failed".
    elaborating = false;
    if (!no_run) s.run();
    standard_output().flush();
    return 0;
  } catch (const fatal_error& e) {
    print_fatal(invocation, e, s, elaborating);
  } catch (const std::bad_alloc&) {
    // Running out of memory is reported like any other fatal error, with no process named.
    print_fatal(invocation, fatal_error("out of memory", false), s, elaborating);
  }
  return 1;
}

} // namespace kernel
