// Simulated time: a signed 64-bit count of femtoseconds.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace kernel {

using sim_time = std::int64_t;

inline constexpr sim_time time_max = std::numeric_limits<sim_time>::max();

// now + delay without wrapping: a wait past the end of time resumes at the end of time.
constexpr sim_time saturating_add(sim_time now, sim_time delay) {
  sim_time sum;
  if (__builtin_add_overflow(now, delay, &sum)) [[unlikely]]
    return delay > 0 ? time_max : std::numeric_limits<sim_time>::min();
  return sum;
}

// The image used in report lines: the value in the largest of fs, ps, ns, us, ms that
// divides it exactly, so 10 ns is "10ns" and time 0 is "0ms".
std::string time_image(sim_time t);

namespace literals {
constexpr sim_time operator""_fs(unsigned long long v) {
  return static_cast<sim_time>(v);
}
constexpr sim_time operator""_ps(unsigned long long v) {
  return static_cast<sim_time>(v) * 1000;
}
constexpr sim_time operator""_ns(unsigned long long v) {
  return static_cast<sim_time>(v) * 1000'000;
}
constexpr sim_time operator""_us(unsigned long long v) {
  return static_cast<sim_time>(v) * 1000'000'000;
}
constexpr sim_time operator""_ms(unsigned long long v) {
  return static_cast<sim_time>(v) * 1000'000'000'000;
}
} // namespace literals

} // namespace kernel
