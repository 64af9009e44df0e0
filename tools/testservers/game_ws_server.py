#!/usr/bin/python3
"""A game-server stand-in for the socket tests, on Debian's python3-websockets.

Listens on 127.0.0.1 on a free port and prints "port N" on its first output line; ends
when its standard input closes. Every connection behaves as --mode says:
  echo       sends every binary message back as it came (the default)
  refuse     answers the upgrade with 403 Forbidden
  close      closes each connection right after it opened (code 1000)
  stall      never answers the upgrade request
  hex        answers every binary message with a text message of its bytes in hex
--send N sends one binary message of N bytes (byte i is i % 251) when a connection opens.
"""
import argparse
import asyncio
import http
import sys

import websockets


def pattern(n):
    return bytes(i % 251 for i in range(n))


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", default="echo", choices=["echo", "refuse", "close", "stall", "hex"])
    parser.add_argument("--send", type=int, default=-1)
    args = parser.parse_args()

    async def process_request(path, headers):
        if args.mode == "refuse":
            return http.HTTPStatus.FORBIDDEN, [], b"no entry\n"
        if args.mode == "stall":
            await asyncio.sleep(3600)
        return None

    async def handler(ws, path=None):
        try:
            if args.send >= 0:
                await ws.send(pattern(args.send))
            if args.mode == "close":
                await ws.close(code=1000, reason="bye")
                return
            async for message in ws:
                await ws.send(message.hex() if args.mode == "hex" else message)
        except websockets.ConnectionClosed:
            pass

    server = await websockets.serve(handler, "127.0.0.1", 0, max_size=None,
                                    process_request=process_request, compression=None)
    print("port", server.sockets[0].getsockname()[1], flush=True)
    loop = asyncio.get_running_loop()
    await loop.run_in_executor(None, sys.stdin.read)
    server.close()


if __name__ == "__main__":
    asyncio.run(main())
