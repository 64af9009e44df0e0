#pragma once
// Writes a packet log (PacketLogRecord.h) as the client runs: each line is flushed as it
// is written, so a crash keeps everything up to it.

#include <fstream>
#include <string>

#include "sockets/PacketLogRecord.h"

namespace quill::sockets {

class PacketRecorder {
 public:
  // Throws std::runtime_error when the file cannot be written.
  explicit PacketRecorder(const std::string& path);

  void Write(const PacketLogRecord& record);

 private:
  std::string path_;
  std::ofstream out_;
};

}  // namespace quill::sockets
