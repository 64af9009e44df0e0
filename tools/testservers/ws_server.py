#!/usr/bin/python3
"""A WebSocket server for the transport tests and benchmarks, on Debian's python3-websockets.

Listens on 127.0.0.1 on a free port and prints "port N" on its first output line.
Paths:
  /echo            sends every message back as it came (text as text, binary as binary)
  /close/CODE      closes at once with CODE and the reason "bye"
  /refuse          answers the upgrade with 403 Forbidden
  /send/N          sends one binary message of N bytes (byte i is i % 251), then echoes
  /flood/N/SIZE    sends N binary messages of SIZE bytes, then a text "done", then echoes
Options: --cert FILE --key FILE serve wss instead of ws.
"""
import argparse
import asyncio
import http
import ssl
import sys

import websockets


def pattern(n):
    return bytes(i % 251 for i in range(n))


async def handler(ws, path=None):
    try:
        await serve(ws, path or ws.path)
    except websockets.ConnectionClosed:
        pass  # the client went away mid-stream, which several tests do on purpose


async def serve(ws, path):
    parts = path.strip("/").split("/")
    if parts[0] == "close":
        await ws.close(code=int(parts[1]), reason="bye")
        return
    if parts[0] == "send":
        await ws.send(pattern(int(parts[1])))
    if parts[0] == "flood":
        block = pattern(int(parts[2]))
        for _ in range(int(parts[1])):
            await ws.send(block)
        await ws.send("done")
    async for message in ws:
        await ws.send(message)


async def process_request(path, headers):
    if path.startswith("/refuse"):
        return http.HTTPStatus.FORBIDDEN, [], b"no entry\n"
    return None


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()
    context = None
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
    server = await websockets.serve(handler, "127.0.0.1", 0, ssl=context, max_size=None,
                                    process_request=process_request, compression=None)
    port = server.sockets[0].getsockname()[1]
    print("port", port, flush=True)
    # Ends when the test closes our standard input (or dies).
    loop = asyncio.get_running_loop()
    await loop.run_in_executor(None, sys.stdin.read)
    server.close()
    await server.wait_closed()


if __name__ == "__main__":
    asyncio.run(main())
