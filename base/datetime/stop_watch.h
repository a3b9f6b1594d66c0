#pragma once

#include "base/datetime/date_time.h"
#include "base/datetime/date_time_delta.h"
#include "base/export.h"

namespace vuri {

// Measures elapsed time with DateTime::Now (the wall clock plus the process
// UTC offset, so clock or offset changes show in the result). For one thread
// at a time.
class VURI_EXPORT StopWatch {
 public:
  // Starts measuring now; the last result is the zero delta.
  StopWatch() : start_(DateTime::Now()) {}

  // Restarts from now; the last result stays until the next Stop.
  void Start() { start_ = DateTime::Now(); }
  // The time since the start, kept as the last result.
  DateTimeDelta Stop() {
    last_result_ = DateTime::Now() - start_;
    return last_result_;
  }
  DateTimeDelta LastResult() const { return last_result_; }

 private:
  DateTime start_;
  DateTimeDelta last_result_;
};

}  // namespace vuri
