// Signals, their drivers and their resolution.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "kernel/type_info.h"

namespace kernel {

class process;
struct instance;

// Resolves the values of all drivers of a signal (count >= 1) into its driving value.
using resolution_fn = std::uint8_t (*)(const std::uint8_t* values, std::size_t count);

struct driver {
  process* proc;            // the process that drives
  const std::uint8_t* slot; // the byte the process writes its driving value into
};

// A scalar signal of one-byte values. The kernel knows nothing of the values beyond their
// byte and the resolution function.
class signal {
public:
  // The effective value, as kept in the design's value storage.
  std::uint8_t effective() const { return *value_; }
  // The value the drivers give the signal after resolution.
  std::uint8_t driving() const { return driving_; }
  // The effective value before the latest event.
  std::uint8_t last() const { return last_; }
  const type_info& info() const { return *info_; }
  // The instance record that declares the signal.
  const instance& record() const { return *instance_; }
  std::span<const driver> drivers() const { return drivers_; }
  std::span<process* const> sensitive() const { return sensitive_; }
  // Creation order of the signal in its simulator, from 0.
  std::size_t index() const { return index_; }

private:
  friend class simulator;
  std::uint8_t* value_ = nullptr;   // effective value storage, in the instance record
  std::uint8_t driving_ = 0;        // driving value
  std::uint8_t last_ = 0;           // last value
  bool active_ = false;             // queued for update in the next delta cycle
  signal* next_active_ = nullptr;   // the next signal of the active list, while active_
  resolution_fn resolve_ = nullptr; // resolution function over the drivers' values
  bool one_passes_ = false;         // resolve_ gives a sole driver's value unchanged
  // The slot whose byte is the driving value as it is: the sole driver's, when there is no
  // resolution function or it passes a sole driver's value. Null otherwise: the update
  // resolves the drivers' values.
  const std::uint8_t* passing_slot_ = nullptr;
  std::vector<driver> drivers_;        // in registration order
  std::vector<process*> sensitive_;    // processes that run on an event, in registration order
  const type_info* info_ = nullptr;    // the signal's declaration
  const instance* instance_ = nullptr; // the instance that declares it
  std::size_t index_ = 0;              // creation order
};

} // namespace kernel
