/*
 * Steps through a fixed table of delays by attempt count and stays on the last entry once past the
 * end.
 */
#include "web/ReconnectBackoff.h"

#include <array>

namespace quill::web {

double ReconnectBackoff::NextDelay() {
  static constexpr std::array<double, 6> kDelays{0.0, 0.5, 1.0, 2.0, 4.0, 5.0};
  const double delay = kDelays[attempts_ < kDelays.size() ? attempts_ : kDelays.size() - 1];
  ++attempts_;
  return delay;
}

}  // namespace quill::web
