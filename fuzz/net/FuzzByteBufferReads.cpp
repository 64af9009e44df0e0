// Drives a ByteBuffer over arbitrary bytes with a sequence of reads chosen by the input
// itself: the first bytes pick the operations, the rest is the buffer's content. Counted
// reads take a small count, or (high bit of the operation set) a 32-bit count read from the
// buffer, as a script does with a count that came in a packet: whatever the count, no read
// may return more than the bytes left plus the overrun allowance (checked after each read),
// and libFuzzer's malloc limit catches one that allocates far more on the way.
#include <cstddef>
#include <cstdint>

#include "net/ByteBuffer.h"
#include "net/NetPacket.h"
#include "net/TCP_Head.h"

namespace {

// Traps unless `bytes` of a counted read's result fit in what was left plus the allowance.
void CheckBounded(std::size_t bytes, std::size_t left) {
  if (bytes > left + quill::net::ByteBuffer::kOverrunAllowance) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t opCount = data[0] % 32;
  if (size < 1 + opCount) return 0;
  const std::uint8_t* ops = data + 1;
  quill::net::ByteBuffer buffer(
      std::span<const std::uint8_t>(data + 1 + opCount, size - 1 - opCount));
  for (std::size_t i = 0; i < opCount; ++i) {
    const int small = ops[i] >> 4;
    try {
      const int count = (ops[i] & 0x80) ? buffer.ReadInt() : small;
      const std::size_t left = buffer.Remaining();
      switch (ops[i] % 16) {
        case 0:
          buffer.ReadByte();
          break;
        case 1:
          buffer.ReadShort();
          break;
        case 2:
          buffer.ReadInt();
          break;
        case 3:
          buffer.ReadLong();
          break;
        case 4:
          buffer.ReadDouble();
          break;
        case 5:
          buffer.ReadFloat();
          break;
        case 6:
          CheckBounded(buffer.ReadBytes().size(), left);
          break;
        case 7:
          buffer.ReadString();
          break;
        case 8:
          // UTF-8 takes at most 3 bytes for each UTF-16 unit of 2 bytes.
          CheckBounded(buffer.ReadString(count).size() / 3 * 2, left);
          break;
        case 9:
          CheckBounded(buffer.ReadBytes(count).size(), left);
          break;
        case 10:
          CheckBounded(buffer.ReadChars(count).size() * 2, left);
          break;
        case 11:
          CheckBounded(buffer.ReadInts(count).size() * 4, left);
          break;
        case 12:
          CheckBounded(buffer.ReadLongs(count).size() * 8, left);
          break;
        case 13:
          buffer.WriteByte(1);
          break;  // in place, or refused at the end
        case 14:
          buffer.ReadChar();
          break;
        case 15: {
          quill::net::TCP_Head head;
          head.Deserialize(buffer);
          break;
        }
      }
    } catch (const quill::net::ByteBufferError&) {
    }
    if (buffer.Position() > buffer.Length()) __builtin_trap();
  }
  return 0;
}
