// std_logic signals, ports and drivers as the design's instance records hold them.
#pragma once

#include "ieee/std_logic_1164.h"
#include "kernel/instance.h"
#include "kernel/simulator.h"

namespace ieee {

inline std::uint8_t* bytes(std_ulogic* v) {
  return reinterpret_cast<std::uint8_t*>(v);
}
inline const std::uint8_t* bytes(const std_ulogic* v) {
  return reinterpret_cast<const std::uint8_t*>(v);
}

// A signal declared in an instance record: its handle, then its value storage, in which the
// kernel keeps the effective value.
struct logic_signal {
  kernel::signal* handle;
  std_ulogic storage;

  std_ulogic value() const { return storage; }
  // Writes the initial value into the storage, then creates the signal from it with
  // `resolved`.
  void create(const kernel::type_info& info, const kernel::instance& record, std_ulogic initial) {
    storage = initial;
    handle = &kernel::sim().create_signal(info, record, bytes(&storage), &resolved, true);
  }
};

// A port: the actual signal's handle and the location of its value storage.
struct logic_port {
  kernel::signal* sig;
  std_ulogic* storage;

  std_ulogic value() const { return *storage; }
  kernel::signal& actual() const { return *sig; }
  void bind(logic_signal& s) {
    sig = s.handle;
    storage = &s.storage;
  }
  // An actual that is itself a port is passed on: the same signal, the same storage.
  void bind(const logic_port& p) { *this = p; }
};

// The port view of a signal: how a parent passes its own signal as a child's actual.
inline logic_port port_of(logic_signal& s) {
  return {s.handle, &s.storage};
}

// Signal assignment without delay: the slot is written first, the kernel updates the signal
// from it in the next delta cycle.
inline void assign(kernel::signal& s, std_ulogic& slot, std_ulogic v) {
  slot = v;
  kernel::sim().assign(s);
}

// A driver's assignment: the slot is written on every run, but the kernel is asked only when
// the value differs from the signal's driving value. The values and events are those of always
// asking: BasicGateSettling's UnchangedOutputAsksForNoAssignment and SimulationCycle's
// AssignmentTakesEffectOneDeltaLaterAndEventsOnlyOnChange check both sides.
inline void drive_on_change(kernel::simulator& k, kernel::signal& s, std_ulogic& slot,
                            std_ulogic v) {
  slot = v;
  if (s.driving() != code(v)) k.assign(s);
}
inline void drive_on_change(kernel::signal& s, std_ulogic& slot, std_ulogic v) {
  drive_on_change(kernel::sim(), s, slot, v);
}

} // namespace ieee
