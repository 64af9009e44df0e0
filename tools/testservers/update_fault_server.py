#!/usr/bin/python3
"""An update server that misbehaves on chosen files, for the hot-update tests.

  update_fault_server.py ROOT [--fault PATH=KIND]...

Serves the files below ROOT over HTTP/1.1 on 127.0.0.1 (a free port, printed first as
"port N"), one request per connection; ends when its standard input closes. A request
for PATH (as requested, e.g. /Android/md5files.txt) with a fault answers instead:
  404, 500      that status with a short body
  drop          announces the whole file, sends half of it, then resets the connection
  truncate      sends only the first half of the file, announced as the whole answer
  stall         announces the whole file, sends half of it, then sends nothing more
  endless       no length, the file and then zeros without end (64 MiB at most)
  overlong      announces the file's length but sends it chunked, then 64 MiB of zeros
  gzip          announces the gzip-encoded length of the file followed by 64 MiB of zeros,
                which decodes to far more than announced
  once-KIND     KIND for the first request of PATH, the plain file afterwards
"""
import argparse
import asyncio
import gzip
import os
import socket
import struct
import sys
import urllib.parse

ZEROS = 64 << 20
REASONS = {200: "OK", 404: "Not Found", 500: "Internal Server Error"}


def head(code, length):
    return b"HTTP/1.1 %d %s\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % (
        code, REASONS.get(code, "Unknown").encode(), length)


class Server:
    def __init__(self, root, faults):
        self.root = os.path.abspath(root)
        self.faults = faults
        self.seen = {}

    def fault_for(self, path):
        kind = self.faults.get(path)
        if kind and kind.startswith("once-"):
            count = self.seen.get(path, 0)
            self.seen[path] = count + 1
            return kind[5:] if count == 0 else None
        return kind

    async def zeros(self, writer, frame):
        block = bytes(1 << 20)
        for _ in range(ZEROS // len(block)):
            writer.write(frame(block))
            await writer.drain()

    def body_of(self, path):
        local = os.path.normpath(os.path.join(self.root, urllib.parse.unquote(path).lstrip("/")))
        if not local.startswith(self.root + os.sep) or not os.path.isfile(local):
            return None
        with open(local, "rb") as f:
            return f.read()

    async def handle(self, reader, writer):
        try:
            request = await reader.readuntil(b"\r\n\r\n")
            path = request.split(b" ")[1].decode("latin-1").split("?")[0]
            fault = self.fault_for(path)
            body = self.body_of(path)
            if fault in ("404", "500"):
                text = b"fault %s\n" % fault.encode()
                writer.write(head(int(fault), len(text)) + text)
            elif body is None:
                writer.write(head(404, 10) + b"not found\n")
            elif fault == "truncate":
                half = body[: len(body) // 2]
                writer.write(head(200, len(half)) + half)
            elif fault == "endless":
                writer.write(b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body)
                await self.zeros(writer, lambda block: block)
            elif fault == "overlong":
                writer.write(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n"
                             b"Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                             % len(body))
                writer.write(b"%x\r\n%s\r\n" % (len(body), body))
                await self.zeros(writer, lambda block: b"%x\r\n%s\r\n" % (len(block), block))
                writer.write(b"0\r\n\r\n")
            elif fault == "gzip":
                encoded = gzip.compress(body + bytes(ZEROS))
                writer.write(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\nContent-Encoding: gzip\r\n"
                             b"Connection: close\r\n\r\n" % len(encoded) + encoded)
            elif fault in ("drop", "stall"):
                writer.write(head(200, len(body)) + body[: len(body) // 2])
                await writer.drain()
                if fault == "stall":
                    await asyncio.sleep(3600)
                await asyncio.sleep(0.05)
                sock = writer.get_extra_info("socket")
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            else:
                writer.write(head(200, len(body)) + body)
            await writer.drain()
        except (asyncio.IncompleteReadError, ConnectionError, asyncio.LimitOverrunError):
            pass
        finally:
            writer.close()


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("--fault", action="append", default=[])
    args = parser.parse_args()
    faults = dict(f.split("=", 1) for f in args.fault)
    server = Server(args.root, faults)
    listener = await asyncio.start_server(server.handle, "127.0.0.1", 0, backlog=512)
    print("port", listener.sockets[0].getsockname()[1], flush=True)
    await asyncio.get_running_loop().run_in_executor(None, sys.stdin.read)
    listener.close()


if __name__ == "__main__":
    asyncio.run(main())
