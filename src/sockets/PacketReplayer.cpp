/*
 * Loads a whole packet log into a queue and hands its records out as their frames come up. All
 * parsing and checking happens in the constructor, so TakeDue has no error case.
 */
#include "sockets/PacketReplayer.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <stdexcept>

namespace quill::sockets {
namespace {

void CheckHeader(const std::string& line, const std::string& path) {
  // With exceptions turned off, a line that is not JSON parses to a discarded value, which fails
  // the is_object test below.
  const nlohmann::json header = nlohmann::json::parse(line, nullptr, false);
  if (!header.is_object() || header.value("format", "") != PacketLogRecord::kFormat)
    throw std::runtime_error(path + ": not a packet log (its first line names no \"" +
                             PacketLogRecord::kFormat + "\" format)");
  if (header.value("version", 0) != PacketLogRecord::kVersion)
    throw std::runtime_error(path + ": packet log version " +
                             std::to_string(header.value("version", 0)) + ", this client reads " +
                             std::to_string(PacketLogRecord::kVersion));
}

}  // namespace

PacketReplayer::PacketReplayer(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the packet log " + path);
  std::string line;
  if (!std::getline(in, line)) throw std::runtime_error(path + ": the packet log is empty");
  CheckHeader(line, path);
  std::int64_t lastFrame = 0;
  for (int number = 2; std::getline(in, line); ++number) {
    if (line.empty()) continue;
    try {
      PacketLogRecord record = PacketLogRecord::FromLine(line);
      // Equal frames are fine: 12, 15, 15 loads, while 15, 12 is refused.
      if (record.frame < lastFrame) throw std::invalid_argument("frames go backwards");
      lastFrame = record.frame;
      records_.push_back(std::move(record));
    } catch (const std::invalid_argument& e) {
      throw std::runtime_error(path + ":" + std::to_string(number) + ": " + e.what());
    }
  }
}

std::deque<PacketLogRecord> PacketReplayer::TakeDue(std::int64_t frame) {
  std::deque<PacketLogRecord> due;
  // Looking at the front is enough because frames never decrease: with 12, 15 and 16 queued, frame
  // 15 takes the first two.
  while (!records_.empty() && records_.front().frame <= frame) {
    due.push_back(std::move(records_.front()));
    records_.pop_front();
  }
  return due;
}

}  // namespace quill::sockets
