#!/usr/bin/python3
"""A WebSocket server that misbehaves on purpose, for the transport tests: the upgrade and
the frames are written by hand, so it can do what a correct library never would.

Listens on 127.0.0.1 on a free port and prints "port N" on its first output line; ends
when its standard input closes. Paths:
  /violate     after the upgrade, sends a frame with a reserved opcode (a protocol error),
               then reads and ignores everything and never ends the TCP connection
  /deaf        after the upgrade, never reads again (its receive buffer is kept small), so
               whatever the client sends piles up on the client's side
  /silentclose after the upgrade, answers a close frame with nothing and keeps the TCP
               connection open
  /flood/N     after the upgrade, sends N binary messages of 1 KiB as fast as the client
               takes them (message i starts with i as 4 bytes big-endian), then a text
               "done", then reads and ignores everything
"""
import asyncio
import base64
import hashlib
import socket
import struct
import sys

GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"


async def upgrade(reader, writer):
    head = await reader.readuntil(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    path = lines[0].split(" ")[1]
    key = b""
    for line in lines[1:]:
        name, _, value = line.partition(":")
        if name.strip().lower() == "sec-websocket-key":
            key = value.strip().encode()
    accept = base64.b64encode(hashlib.sha1(key + GUID).digest())
    writer.write(b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                 b"Connection: Upgrade\r\nSec-WebSocket-Accept: " + accept + b"\r\n\r\n")
    await writer.drain()
    return path


def frame(opcode, payload):
    n = len(payload)
    if n < 126:
        header = struct.pack("!BB", 0x80 | opcode, n)
    elif n < 65536:
        header = struct.pack("!BBH", 0x80 | opcode, 126, n)
    else:
        header = struct.pack("!BBQ", 0x80 | opcode, 127, n)
    return header + payload


async def ignore(reader):
    while await reader.read(65536):
        pass
    await asyncio.sleep(3600)  # the client's end: keep ours open all the same


async def handle(reader, writer):
    try:
        path = await upgrade(reader, writer)
        parts = path.strip("/").split("/")
        if parts[0] == "violate":
            writer.write(frame(0x3, b"reserved"))
            await writer.drain()
            await ignore(reader)
        elif parts[0] == "deaf":
            await asyncio.sleep(3600)
        elif parts[0] == "silentclose":
            await ignore(reader)
        elif parts[0] == "flood":
            for i in range(int(parts[1])):
                writer.write(frame(0x2, struct.pack("!I", i) + b"f" * 1020))
                await writer.drain()
            writer.write(frame(0x1, b"done"))
            await writer.drain()
            await ignore(reader)
    except (asyncio.IncompleteReadError, ConnectionError):
        pass
    finally:
        writer.close()


async def main():
    server = await asyncio.start_server(handle, "127.0.0.1", 0)
    for sock in server.sockets:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)  # inherited by accepted ones
    print("port", server.sockets[0].getsockname()[1], flush=True)
    loop = asyncio.get_running_loop()
    await loop.run_in_executor(None, sys.stdin.read)
    server.close()


if __name__ == "__main__":
    asyncio.run(main())
