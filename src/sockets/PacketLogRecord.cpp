/*
 * Turns one packet log record into a line of JSON and back. The factories fill in the fields that
 * belong to their event and leave the frame to the caller; ToLine writes those fields, and
 * FromLine checks them again one by one. Input that FromLine refuses ends in std::invalid_argument
 * with a message naming the problem.
 */
#include "sockets/PacketLogRecord.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "base/HexText.h"

namespace quill::sockets {
namespace {

const char* EventName(PacketLogRecord::Event event) {
  switch (event) {
    case PacketLogRecord::Event::In:
      return "in";
    case PacketLogRecord::Event::Out:
      return "out";
    case PacketLogRecord::Event::Connect:
      return "connect";
    case PacketLogRecord::Event::Loss:
      return "loss";
  }
  // Reached only by a value outside the enumerators; ParseEvent refuses this name.
  return "?";
}

PacketLogRecord::Event ParseEvent(const std::string& name) {
  if (name == "in") return PacketLogRecord::Event::In;
  if (name == "out") return PacketLogRecord::Event::Out;
  if (name == "connect") return PacketLogRecord::Event::Connect;
  if (name == "loss") return PacketLogRecord::Event::Loss;
  throw std::invalid_argument("\"event\" is \"" + name + "\", not in, out, connect or loss");
}

std::vector<std::uint8_t> ParseBody(const std::string& hex) {
  // Checked before the halving, which would round down: three digits would give room for one byte.
  // "0aff" gives two bytes, and empty text an empty body.
  if (hex.size() % 2 != 0) throw std::invalid_argument("\"body\" has an odd number of hex digits");
  std::vector<std::uint8_t> bytes(hex.size() / 2);
  if (!base::ParseHex(hex, bytes)) throw std::invalid_argument("\"body\" is not hex");
  return bytes;
}

// Turns the JSON library's type errors into std::invalid_argument, so callers handle one kind of
// exception for a bad field.
template <class T>
T Field(const nlohmann::json& line, const char* name) {
  auto found = line.find(name);
  if (found == line.end()) throw std::invalid_argument(std::string("no \"") + name + "\"");
  try {
    return found->get<T>();
  } catch (const nlohmann::json::exception&) {
    throw std::invalid_argument(std::string("\"") + name + "\" has the wrong type");
  }
}

}  // namespace

PacketLogRecord PacketLogRecord::Packet(Event inOrOut, int socket, int cmd,
                                        std::optional<std::vector<std::uint8_t>> body) {
  PacketLogRecord record;
  record.event = inOrOut;
  record.socket = socket;
  record.cmd = cmd;
  record.body = std::move(body);
  return record;
}

PacketLogRecord PacketLogRecord::Connect(int socket, bool ok) {
  PacketLogRecord record;
  record.event = Event::Connect;
  record.socket = socket;
  record.ok = ok;
  return record;
}

PacketLogRecord PacketLogRecord::Loss(int socket) {
  PacketLogRecord record;
  record.event = Event::Loss;
  record.socket = socket;
  return record;
}

std::string PacketLogRecord::ToLine() const {
  // In the documented order, for people reading a log.
  nlohmann::ordered_json line{{"frame", frame}, {"event", EventName(event)}, {"socket", socket}};
  if (event == Event::In || event == Event::Out) {
    line["cmd"] = cmd;
    // An absent body leaves the key out, while an empty one is written as "", so reading the line
    // back keeps the two apart.
    if (body) line["body"] = base::ToHex(*body);
  }
  if (event == Event::Connect) line["ok"] = ok;
  return line.dump();
}

PacketLogRecord PacketLogRecord::FromLine(const std::string& text) {
  // With exceptions turned off, broken text gives a discarded value, which is not an object and so
  // fails the next check just as an array does.
  const nlohmann::json line = nlohmann::json::parse(text, nullptr, false);
  if (!line.is_object()) throw std::invalid_argument("not a JSON object");
  PacketLogRecord record;
  record.frame = Field<std::int64_t>(line, "frame");
  if (record.frame < 0) throw std::invalid_argument("\"frame\" is negative");
  record.event = ParseEvent(Field<std::string>(line, "event"));
  record.socket = Field<int>(line, "socket");
  // Keys that do not belong to the event are ignored, such as a "cmd" on a loss line.
  if (record.event == Event::In || record.event == Event::Out) {
    record.cmd = Field<int>(line, "cmd");
    if (line.contains("body")) record.body = ParseBody(Field<std::string>(line, "body"));
  }
  if (record.event == Event::Connect) record.ok = Field<bool>(line, "ok");
  return record;
}

}  // namespace quill::sockets
