#pragma once
// Changes the process's transport settings for one scope and puts them back afterwards,
// also when an assertion ends the test early.

#include <functional>

#include "transport/TransportSettings.h"

namespace quill::test {

class ScopedTransportDefaults {
 public:
  explicit ScopedTransportDefaults(const std::function<void(transport::TransportDefaults&)>& change)
      : saved_(transport::GetTransportDefaults()) {
    transport::TransportDefaults changed = saved_;
    change(changed);
    transport::SetTransportDefaults(changed);
  }
  ~ScopedTransportDefaults() { transport::SetTransportDefaults(saved_); }
  ScopedTransportDefaults(const ScopedTransportDefaults&) = delete;
  ScopedTransportDefaults& operator=(const ScopedTransportDefaults&) = delete;

 private:
  transport::TransportDefaults saved_;
};

}  // namespace quill::test
