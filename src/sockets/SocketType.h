#pragma once
// The socket channels of the game servers, by the numbers scripts and servers use.

#include <cstdint>

namespace quill::sockets {

enum enSocketType : std::int32_t {
  SocketType_Login = 0,
  SocketType_Room = 1,
  SocketType_Horn = 2,
  SocketType_Bank = 3,
  SocketType_Task = 4,
  SocketType_Short = 5,
  SocketType_Count = 6,  // the number of types
};

}  // namespace quill::sockets
