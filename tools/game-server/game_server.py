#!/usr/bin/python3
"""The local game server for the sample game, the socket tests and the load test.

Speaks the game-server framing over WebSocket (one binary message a packet: the command id
as a 32-bit little-endian number, then the body) on 127.0.0.1 and prints "port N" on its
first output line. Ends when its standard input closes, or on SIGTERM / SIGINT.

Commands (messages in game.proto beside this file):
  1001 LoginRequest   answered by 1002 LoginReply
  1003 heartbeat      answered by 1004 with the same body
  9001                the server closes this connection (code 1000)
  9002                the server stops reading and answering this connection
  9003 count, size    (two 32-bit little-endian numbers) the server sends count packets
                      of command 2002 with a body of size bytes, as fast as it can
Every --push-interval seconds one 2001 RoomPacket (seq counting up from 1) goes to every
open connection. Other commands are echoed back unchanged.

Options: --port N (0: any free port), --push-interval S (0: no pushes), --pushes N (stop
after N pushes; 0: no limit), and the faults --refuse (answer the upgrade with 403),
--stall (never answer the upgrade), --close-after S (close each connection after S s).
"""
import argparse
import asyncio
import http
import signal
import struct
import sys

import websockets


def varint(value):
    value &= (1 << 64) - 1  # negative numbers as ten-byte two's complement, as protobuf does
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def field_varint(number, value):
    return varint(number << 3) + varint(value) if value else b""


def field_text(number, text):
    data = text.encode("utf-8")
    return varint((number << 3) | 2) + varint(len(data)) + data if data else b""


def parse_fields(body):
    """The fields of a protobuf message as {number: value} (varints and strings only)."""
    fields, at = {}, 0
    def read_varint():
        nonlocal at
        shift = result = 0
        while True:
            if at >= len(body):
                raise ValueError("truncated varint")
            byte = body[at]
            at += 1
            result |= (byte & 0x7F) << shift
            shift += 7
            if not byte & 0x80:
                return result
    while at < len(body):
        key = read_varint()
        number, kind = key >> 3, key & 7
        if kind == 0:
            fields[number] = read_varint()
        elif kind == 2:
            size = read_varint()
            fields[number] = bytes(body[at:at + size])
            at += size
        else:
            raise ValueError("unexpected wire type %d" % kind)
    return fields


def packet(cmd, body=b""):
    return struct.pack("<i", cmd) + body


class Server:
    def __init__(self, args):
        self.args = args
        self.room = set()
        self.seq = 0
        self.next_user = 10000

    async def process_request(self, path, headers):
        if self.args.refuse:
            return http.HTTPStatus.FORBIDDEN, [], b"no entry\n"
        if self.args.stall:
            await asyncio.sleep(3600)
        return None

    async def handle(self, ws, path=None):
        closer = None
        if self.args.close_after > 0:
            closer = asyncio.get_running_loop().call_later(
                self.args.close_after, lambda: asyncio.ensure_future(ws.close(1000, "time")))
        self.room.add(ws)
        try:
            async for message in ws:
                if isinstance(message, str) or len(message) < 4:
                    continue
                cmd = struct.unpack_from("<i", message)[0]
                body = message[4:]
                if cmd == 1001:
                    await self.login(ws, body)
                elif cmd == 1003:
                    await ws.send(packet(1004, body))
                elif cmd == 9001:
                    await ws.close(1000, "asked to close")
                    return
                elif cmd == 9002:
                    await asyncio.sleep(3600)
                elif cmd == 9003 and len(body) >= 8:
                    count, size = struct.unpack_from("<II", body)
                    flood = packet(2002, bytes(i % 251 for i in range(size)))
                    for _ in range(count):
                        await ws.send(flood)
                else:
                    await ws.send(message)
        except websockets.ConnectionClosed:
            pass
        finally:
            self.room.discard(ws)
            if closer:
                closer.cancel()

    async def login(self, ws, body):
        try:
            account = parse_fields(body).get(1, b"").decode("utf-8", "replace")
        except ValueError:
            await ws.send(packet(1002, field_varint(1, 1)))  # code 1: bad request
            return
        self.next_user += 1
        reply = (field_varint(1, 0) + field_text(2, account or "guest") +
                 field_varint(3, self.next_user) + field_varint(4, 7))
        await ws.send(packet(1002, reply))

    async def push_room(self):
        interval, limit = self.args.push_interval, self.args.pushes
        while interval > 0 and (limit == 0 or self.seq < limit):
            await asyncio.sleep(interval)
            self.seq += 1
            body = (field_varint(1, self.seq) + field_varint(2, 7) +
                    field_text(3, "room news %d" % self.seq))
            message = packet(2001, body)
            for ws in list(self.room):
                try:
                    await ws.send(message)
                except websockets.ConnectionClosed:
                    self.room.discard(ws)


async def main():
    parser = argparse.ArgumentParser(description="the local game server")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--push-interval", type=float, default=0.5)
    parser.add_argument("--pushes", type=int, default=0)
    parser.add_argument("--refuse", action="store_true")
    parser.add_argument("--stall", action="store_true")
    parser.add_argument("--close-after", type=float, default=0)
    args = parser.parse_args()
    server = Server(args)
    listener = await websockets.serve(server.handle, "127.0.0.1", args.port, max_size=None,
                                      process_request=server.process_request, compression=None)
    print("port", listener.sockets[0].getsockname()[1], flush=True)
    loop = asyncio.get_running_loop()
    done = loop.create_future()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, lambda: done.done() or done.set_result(None))
    loop.run_in_executor(None, lambda: (sys.stdin.read(), loop.call_soon_threadsafe(
        lambda: done.done() or done.set_result(None))))
    pusher = asyncio.ensure_future(server.push_room())
    await done
    pusher.cancel()
    listener.close()


if __name__ == "__main__":
    asyncio.run(main())
