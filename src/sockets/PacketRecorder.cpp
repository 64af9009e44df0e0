/*
 * Appends one JSON line for each record after a header line that PacketReplayer checks before it
 * reads anything else.
 */
#include "sockets/PacketRecorder.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "engine/runtime/Log.h"

namespace quill::sockets {

PacketRecorder::PacketRecorder(const std::string& path)
    : path_(path), out_(path, std::ios::binary | std::ios::trunc) {
  if (!out_) throw std::runtime_error("cannot write the packet log " + path);
  out_ << nlohmann::ordered_json{{"format", PacketLogRecord::kFormat},
                                 {"version", PacketLogRecord::kVersion}}
              .dump()
       << '\n'
       << std::flush;
}

void PacketRecorder::Write(const PacketLogRecord& record) {
  if (!out_) return;  // reported once, below
  out_ << record.ToLine() << '\n' << std::flush;
  // The stream stays failed after an error, so the check at the top makes this message appear only
  // once.
  if (!out_) engine::LogError("The packet log " + path_ + " could not be written further");
}

}  // namespace quill::sockets
