// Processes: sensitized routines that run to completion, and coroutines that wait.
#pragma once

#include <coroutine>
#include <exception>
#include <string>

#include "kernel/time.h"
#include "kernel/type_info.h"

namespace kernel {

struct instance;

// The coroutine type of a process with waits. Its frame is created suspended and owned by
// the kernel once registered.
class task {
public:
  struct promise_type {
    std::exception_ptr failure; // an exception that escaped the process body
    task get_return_object() {
      return task(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void unhandled_exception() { failure = std::current_exception(); }
    void return_void() {}
  };
  using handle_type = std::coroutine_handle<promise_type>;

  task(task&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  task& operator=(task&&) = delete;
  ~task() {
    if (handle_) handle_.destroy();
  }
  handle_type release() {
    auto h = handle_;
    handle_ = nullptr;
    return h;
  }

private:
  explicit task(handle_type h) : handle_(h) {}
  handle_type handle_;
};

using process_body = void (*)(void* context);

class process {
public:
  enum class kind : unsigned char { sensitized, waiting };

  kind form() const { return form_; }
  const type_info& info() const { return *info_; }
  // The instance record whose statement the process is.
  const instance& record() const { return *instance_; }
  // The path used in messages, such as ".pelmora(sim).P0".
  std::string path() const;
  // Place in the process table, from 0.
  std::size_t index() const { return index_; }
  // True once a process with waits has run to its end or waits without end.
  bool finished() const { return finished_; }

  ~process();

private:
  friend class simulator;
  friend struct wait_forever_awaiter;
  // What running the process calls: for a sensitized one its routine and the instance record,
  // for one with waits the kernel's resumption of its frame and the process itself, so that
  // the kernel runs both kinds the same way.
  process_body body_ = nullptr;
  void* context_ = nullptr;
  kind form_ = kind::sensitized;
  task::handle_type coroutine_;     // waiting: the suspended frame
  const type_info* info_ = nullptr; // the process statement
  const instance* instance_ = nullptr;
  std::size_t index_ = 0;
  bool queued_ = false;              // already in the run list of the coming cycle
  process* next_runnable_ = nullptr; // the next of that list, while queued_ (the last: unset)
  bool finished_ = false;
  bool sensitive_ = false; // sensitive to a signal: its events may run the process
};

} // namespace kernel
