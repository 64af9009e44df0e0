#pragma once
// Plays a packet log back into the scripts at its recorded frames, with no server: the
// received packets through NetPacketCenter, the connect results and losses through the
// socket manager's callbacks. The whole file is checked when it is opened.

#include <cstdint>
#include <deque>
#include <string>

#include "sockets/PacketLogRecord.h"

namespace quill::sockets {

class PacketReplayer {
 public:
  // Throws std::runtime_error naming the file and line of the first fault.
  explicit PacketReplayer(const std::string& path);

  // Takes the records due by this frame, in file order.
  std::deque<PacketLogRecord> TakeDue(std::int64_t frame);
  bool Finished() const { return records_.empty(); }

 private:
  std::deque<PacketLogRecord> records_;
};

}  // namespace quill::sockets
