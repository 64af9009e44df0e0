#!/usr/bin/env python3
"""Known-answer vectors for the stream coder, computed apart from the C++ code.

The substitution table, the key chain and the packet key are part of the wire protocol:
both ends must use the same values. NetBufferCoderTest pins the numbers printed here as
literals, so a change on the C++ side breaks a test instead of a connection.

usage: coder_vectors.py   (prints the table entries and the packets' encrypted bytes)
"""

SEND_MAP_SEED = 0x51C0FFEE
PACKET_KEY = 0x2E5D9A37
SEED_MULTIPLIER = 1103515245
SEED_ADDEND = 12345
MASK32 = 0xFFFFFFFF


def send_map():
    """Fisher-Yates from the top, driven by x' = x * 1664525 + 1013904223 (mod 2^32)."""
    table = list(range(256))
    state = SEND_MAP_SEED
    for i in range(255, 0, -1):
        state = (state * 1664525 + 1013904223) & MASK32
        j = (state >> 8) % (i + 1)
        table[i], table[j] = table[j], table[i]
    return table


def seed_rand_map(seed):
    return ((seed * SEED_MULTIPLIER + SEED_ADDEND) & MASK32) >> 16


def next_xor_key(group):
    lo = group[0] | group[1] << 8
    hi = group[2] | group[3] << 8
    return ((seed_rand_map(hi) << 16) | seed_rand_map(lo)) ^ PACKET_KEY


class SendStream:
    def __init__(self):
        self.table = send_map()
        self.round = 0
        self.key = 0
        self.count = 0

    def encrypt(self, packet):
        """The packet as it goes on the wire (head bytes 0..3 filled in)."""
        data = bytearray(packet)
        size = len(data)
        pad = (4 - (size - 4) % 4) % 4
        data += bytes(pad)
        total = 0
        for i in range(4, size):
            total = (total + data[i]) & 0xFF
            data[i] = self.table[(data[i] + self.round) & 0xFF]
            self.round = (self.round + 3) & 0xFF
        key = self.key
        for offset in range(4, len(data), 4):
            plain = int.from_bytes(data[offset:offset + 4], "little")
            data[offset:offset + 4] = (plain ^ key).to_bytes(4, "little")
            key = next_xor_key(data[offset:offset + 4])
        del data[size:]
        if self.count == 0:
            at = min(8, size)
            data[at:at] = bytes(4)
            size += 4
        data[0] = 1
        data[1] = (-total) & 0xFF
        data[2] = size & 0xFF
        data[3] = size >> 8
        self.count += 1
        self.key = key
        return bytes(data)


def test_packet(size, seed):
    """The same bytes as Packet() in NetBufferCoderTest.cpp."""
    p = bytearray((seed + i * 31) & 0xFF for i in range(size))
    if size >= 8:
        main, sub = 0x0203, 0x0405
        p[4] = main & 0xFF
        p[5] = 1
        p[6] = sub & 0xFF
        p[7] = sub >> 8
    return bytes(p)


def literal(data):
    return "{" + ", ".join("0x%02X" % b for b in data) + "}"


def main():
    table = send_map()
    print("send map [0] [1] [127] [128] [255]:", literal(table[i] for i in (0, 1, 127, 128, 255)))
    print("SeedRandMap(0xFFFF): 0x%04X" % seed_rand_map(0xFFFF))
    print("SeedRandMap(0x1234): 0x%04X" % seed_rand_map(0x1234))
    print("NextXorKey({1, 2, 3, 4}): 0x%08X" % next_xor_key(bytes([1, 2, 3, 4])))
    stream = SendStream()
    print("first packet, Packet(20, 1):", literal(stream.encrypt(test_packet(20, 1))))
    print("second packet, Packet(13, 4):", literal(stream.encrypt(test_packet(13, 4))))


if __name__ == "__main__":
    main()
