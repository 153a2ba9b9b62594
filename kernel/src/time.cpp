#include "kernel/time.h"

#include "kernel/image.h"

namespace kernel {

std::string time_image(sim_time t) {
  // Largest unit first; 0 is divided by every unit and so prints in ms.
  static constexpr struct {
    sim_time factor;
    const char* name;
  } units[] = {{1000'000'000'000, "ms"}, {1000'000'000, "us"}, {1000'000, "ns"}, {1000, "ps"}};
  for (const auto& u : units) {
    if (t % u.factor == 0) return integer_image(t / u.factor) + u.name;
  }
  return integer_image(t) + "fs";
}

} // namespace kernel
