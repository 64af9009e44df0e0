#pragma once
// One line of a packet log: a packet in or out, a connect result or a loss, with the frame
// it happened in. The file is JSON lines, the first naming the format:
//   {"format":"quill-packet-log","version":1}
//   {"frame":12,"event":"connect","socket":0,"ok":true}
//   {"frame":15,"event":"out","socket":0,"cmd":258,"body":"aabb"}
//   {"frame":16,"event":"in","socket":0,"cmd":259,"body":"0a0548656c6c6f"}
//   {"frame":90,"event":"loss","socket":0}
// Bodies are hex; "body" is left out for a packet sent without one.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quill::sockets {

struct PacketLogRecord {
  enum class Event { In, Out, Connect, Loss };

  std::int64_t frame = 0;
  Event event = Event::In;
  int socket = 0;
  int cmd = 0;                                    // In, Out
  std::optional<std::vector<std::uint8_t>> body;  // In, Out
  bool ok = false;                                // Connect

  static PacketLogRecord Packet(Event inOrOut, int socket, int cmd,
                                std::optional<std::vector<std::uint8_t>> body);
  static PacketLogRecord Connect(int socket, bool ok);
  static PacketLogRecord Loss(int socket);

  std::string ToLine() const;
  // Throws std::invalid_argument naming what is wrong with the line.
  static PacketLogRecord FromLine(const std::string& line);

  static constexpr const char* kFormat = "quill-packet-log";
  static constexpr int kVersion = 1;
};

}  // namespace quill::sockets
