#!/usr/bin/python3
"""An HTTP/1.1 server that misbehaves on request, for the transport tests.

Listens on 127.0.0.1 on a free port and prints "port N" on its first output line; ends
when its standard input closes. Keeps connections alive. --cert FILE --key FILE serve
HTTPS instead. Paths:
  /status/CODE        answers CODE with its reason phrase and a short body
  /redirect/N         302 to /redirect/N-1; /redirect/0 answers 200 "landed"
  /drop/N             announces 2N bytes, sends N, then resets the connection
  /wronglength/N      announces 2N bytes, sends N, then closes cleanly
  /stall              announces 100 bytes, sends 10, then sends nothing more
  /drip/N/RATE        announces N bytes and sends them at RATE bytes a second
  /redirectto/URL     302 to URL (the rest of the path, "http://host:port/..." as it is)
  /silent             reads the request and never answers
  /endlessheaders     a status line followed by header lines without end
  /endlessbody        a body without length or end
  /badutf8            a text body with invalid UTF-8 sequences
  /echo               answers with the method, the headers and the body it received
"""
import asyncio
import http
import socket
import ssl
import struct
import sys

BAD_UTF8 = b"ok \xff\xfe mid \xc3( end \xe2\x82"


def reason(code):
    try:
        return http.HTTPStatus(code).phrase
    except ValueError:
        return "Unknown"


async def read_request(reader):
    head = await reader.readuntil(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    method, path, _ = lines[0].split(" ", 2)
    headers = {}
    for line in lines[1:]:
        if ":" in line:
            name, value = line.split(":", 1)
            headers[name.strip().lower()] = value.strip()
    body = b""
    length = int(headers.get("content-length", "0"))
    if length:
        body = await reader.readexactly(length)
    return method, path, head, body


def answer(writer, code, body, extra=b""):
    writer.write(b"HTTP/1.1 %d %s\r\nContent-Length: %d\r\n%s\r\n" %
                 (code, reason(code).encode(), len(body), extra) + body)


async def handle(reader, writer):
    try:
        while True:
            method, path, head, body = await read_request(reader)
            parts = path.strip("/").split("/")
            kind = parts[0]
            if kind == "status":
                code = int(parts[1])
                answer(writer, code, b"status %d\n" % code)
            elif kind == "redirect":
                n = int(parts[1])
                if n == 0:
                    answer(writer, 200, b"landed")
                else:
                    writer.write(b"HTTP/1.1 302 Found\r\nLocation: /redirect/%d\r\n"
                                 b"Content-Length: 0\r\n\r\n" % (n - 1))
            elif kind in ("drop", "wronglength"):
                n = int(parts[1])
                writer.write(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % (2 * n))
                writer.write(b"x" * n)
                await writer.drain()
                await asyncio.sleep(0.05)
                if kind == "drop":
                    sock = writer.get_extra_info("socket")
                    sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                writer.close()
                return
            elif kind == "drip":
                n, rate = int(parts[1]), int(parts[2])
                writer.write(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % n)
                step, sent = max(1, rate // 10), 0
                while sent < n:
                    chunk = min(step, n - sent)
                    writer.write(b"d" * chunk)
                    await writer.drain()
                    sent += chunk
                    await asyncio.sleep(chunk / rate)
            elif kind == "redirectto":
                target = path.split("/redirectto/", 1)[1].encode()
                writer.write(b"HTTP/1.1 302 Found\r\nLocation: " + target +
                             b"\r\nContent-Length: 0\r\n\r\n")
            elif kind == "stall":
                writer.write(b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + b"y" * 10)
                await writer.drain()
                await asyncio.sleep(3600)
            elif kind == "silent":
                await asyncio.sleep(3600)
            elif kind == "endlessheaders":
                writer.write(b"HTTP/1.1 200 OK\r\n")
                while True:
                    writer.write(b"X-Filler: " + b"a" * 1000 + b"\r\n")
                    await writer.drain()
            elif kind == "endlessbody":
                writer.write(b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")
                while True:
                    writer.write(b"z" * 65536)
                    await writer.drain()
            elif kind == "badutf8":
                answer(writer, 200, BAD_UTF8, b"Content-Type: text/plain\r\n")
            elif kind == "echo":
                answer(writer, 200, head + body)
            else:
                answer(writer, 404, b"no such fault\n")
            await writer.drain()
    except (asyncio.IncompleteReadError, ConnectionError, asyncio.LimitOverrunError,
            ssl.SSLError):
        pass
    finally:
        writer.close()


async def main():
    context = None
    if "--cert" in sys.argv:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[sys.argv.index("--cert") + 1],
                                sys.argv[sys.argv.index("--key") + 1])
    server = await asyncio.start_server(handle, "127.0.0.1", 0, backlog=512, ssl=context)
    print("port", server.sockets[0].getsockname()[1], flush=True)
    loop = asyncio.get_running_loop()
    await loop.run_in_executor(None, sys.stdin.read)
    server.close()


if __name__ == "__main__":
    asyncio.run(main())
