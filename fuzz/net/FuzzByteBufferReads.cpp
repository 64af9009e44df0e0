// Drives a ByteBuffer over arbitrary bytes with a sequence of reads chosen by the input
// itself: the first bytes pick the operations, the rest is the buffer's content. Counted
// reads take a small count, or (high bit of the operation set) a 32-bit count read from the
// buffer, as a script does with a count that came in a packet: whatever the count, no read
// may allocate more than the bytes left plus the overrun allowance (libFuzzer's malloc limit
// catches one that does).
#include <cstddef>
#include <cstdint>

#include "net/ByteBuffer.h"
#include "net/NetPacket.h"
#include "net/TCP_Head.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t opCount = data[0] % 32;
  if (size < 1 + opCount) return 0;
  const std::uint8_t* ops = data + 1;
  quill::ByteBuffer buffer(std::span<const std::uint8_t>(data + 1 + opCount, size - 1 - opCount));
  for (std::size_t i = 0; i < opCount; ++i) {
    const int small = ops[i] >> 4;
    try {
      const int count = (ops[i] & 0x80) ? buffer.ReadInt() : small;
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
          buffer.ReadBytes();
          break;
        case 7:
          buffer.ReadString();
          break;
        case 8:
          buffer.ReadString(count);
          break;
        case 9:
          buffer.ReadBytes(count);
          break;
        case 10:
          buffer.ReadChars(count);
          break;
        case 11:
          buffer.ReadInts(count);
          break;
        case 12:
          buffer.ReadLongs(count);
          break;
        case 13:
          buffer.WriteByte(1);
          break;  // in place, or refused at the end
        case 14:
          buffer.ReadChar();
          break;
        case 15: {
          quill::TCP_Head head;
          head.Deserialize(buffer);
          break;
        }
      }
    } catch (const quill::ByteBufferError&) {
    }
    if (buffer.Position() > buffer.Length()) __builtin_trap();
  }
  return 0;
}
