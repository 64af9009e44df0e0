#pragma once
// Command numbers and validation flags of the platform's TCP protocol.

#include <cstdint>

namespace quill::net {

struct NetMessages {
  static constexpr std::int32_t MDM_GP_HEAT = 3;       // main command of the heartbeat
  static constexpr std::int32_t SUB_MB_HEAT_BEAT = 5;  // sub command of the heartbeat
  static constexpr std::int32_t MB_VALIDATE_FLAGS = 1;
  static constexpr std::int32_t LOW_VER_VALIDATE_FLAGS = 2;
};

}  // namespace quill::net
