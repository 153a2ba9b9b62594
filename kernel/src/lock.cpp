/*
 * Fatal reports for misuse of a protected object's lock; both end the run through fatal.
 */
#include "kernel/lock.h"

#include "kernel/messages.h"

namespace kernel {

void protected_lock::held_by_another() {
  fatal("internal error: protected object lock is held by another process");
}

void protected_lock::left_unheld() {
  fatal("internal error: protected object lock left without being held");
}

} // namespace kernel
