#!/usr/bin/python3
"""A local stand-in for the operator's web service, for the sample and the tests.

It serves every web API call the client makes and checks each one's signature (a wrong one
is answered with {"ret": -1, "msg": "sign error"}), does the notice's key exchange with an
RSA pair of its own, decrypts the account password, answers the WeChat open platform's
OAuth calls, serves head images, and runs the channel: a WebSocket whose binary messages
carry the masked 14-byte header, with plain or AES bodies. Every channel message is
echoed with the same id and encryption.

Usage: operator_service.py [--port N] [--settings settings.json] [--raw-echo]
                           [--cert FILE --key FILE]
--cert and --key serve HTTPS and wss instead of HTTP and ws.
--raw-echo sends every channel message back byte for byte, unread (for benchmarks).
The first output line is "port N". The service stops when its standard input closes.

Test hooks (never part of the real service):
  GET /test/stats             counts of requests per call, the last feedback request
  GET /test/burst?count=N     sends N plain channel messages (ids 1..N) to every channel peer
  GET /test/bad?kind=K        sends one broken channel message to every peer: K is short
                              (10 bytes), mark (a wrong mark), beyond (BufferSize past the
                              end) or negative (BufferSize -1); then one good message, id 7
"""

import argparse
import asyncio
import base64
import hashlib
import json
import os
import ssl
import struct
import sys
import time
import zlib

from aiohttp import web, WSMsgType
from cryptography.hazmat.primitives import padding, serialization
from cryptography.hazmat.primitives.asymmetric import padding as rsa_padding, rsa
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

# The client's shipped defaults; a settings file may change them (the same keys as the
# client's settings.json).
DEFAULTS = {
    "web.aesKey": "Qu1llW3bAesK3y16",
    "web.aesIv": "Qu1llW3bAes1V016",
    "web.signKey": "Qu1llS1gn11",
    "net.headerMark": "514C48",
    "net.headerKey": "3A975EC1086DF224B97F13E64BA0",
}

ACCOUNTS = {"demo": "demo123", "中文": "密码"}


def setting(settings, key):
    node = settings
    for part in key.split("."):
        if not isinstance(node, dict) or part not in node:
            return DEFAULTS[key]
        node = node[part]
    return node if isinstance(node, str) else DEFAULTS[key]


class Crypto:
    def __init__(self, key, iv, sign_key):
        self.key = key.encode()
        self.iv = iv.encode()
        self.sign_key = sign_key

    def aes_encrypt(self, data: bytes) -> bytes:
        padder = padding.PKCS7(128).padder()
        padded = padder.update(data) + padder.finalize()
        enc = Cipher(algorithms.AES(self.key), modes.CFB(self.iv)).encryptor()
        return enc.update(padded) + enc.finalize()

    def aes_decrypt(self, data: bytes) -> bytes:
        dec = Cipher(algorithms.AES(self.key), modes.CFB(self.iv)).decryptor()
        padded = dec.update(data) + dec.finalize()
        unpadder = padding.PKCS7(128).unpadder()
        return unpadder.update(padded) + unpadder.finalize()

    def sign(self, text: str) -> str:
        return hashlib.md5((text + self.sign_key).encode()).hexdigest()


def b64(data: bytes) -> str:
    return base64.b64encode(data).decode()


class Header:
    SIZE = 14

    def __init__(self, mark_hex, key_hex):
        self.mark = bytes.fromhex(mark_hex)
        self.key = bytes.fromhex(key_hex)

    def mask(self, raw: bytes) -> bytes:
        return bytes(b ^ k for b, k in zip(raw, self.key))

    def pack(self, msg_id, size, encrypt):
        tick = int(time.monotonic() * 1000) & 0xFFFFFFFF
        raw = struct.pack("<Ii", tick, size) + self.mark + bytes([1 if encrypt else 0])
        return self.mask(raw + struct.pack("<H", msg_id))

    def unpack(self, data: bytes):
        if len(data) < self.SIZE:
            return None
        raw = self.mask(data[: self.SIZE])
        _, size = struct.unpack("<Ii", raw[:8])
        if raw[8:11] != self.mark:
            return None
        (msg_id,) = struct.unpack("<H", raw[12:14])
        return msg_id, size, raw[11] != 0


def png(width, height, rgb):
    rows = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


class Service:
    def __init__(self, settings, raw_echo=False):
        self.raw_echo = raw_echo
        self.crypto = Crypto(setting(settings, "web.aesKey"), setting(settings, "web.aesIv"),
                             setting(settings, "web.signKey"))
        self.header = Header(setting(settings, "net.headerMark"), setting(settings, "net.headerKey"))
        # What the server speaks: 512 bits, exponent 3.
        self.rsa = rsa.generate_private_key(public_exponent=3, key_size=512)
        self.public_text = b64(self.rsa.public_key().public_bytes(
            serialization.Encoding.DER, serialization.PublicFormat.SubjectPublicKeyInfo))
        self.client_public = None
        self.stats = {}
        self.last_feedback = None
        self.peers = set()
        self.head_failures = {}
        self.wx_codes = {}

    def count(self, name):
        self.stats[name] = self.stats.get(name, 0) + 1

    # --- helpers -----------------------------------------------------------------------

    @staticmethod
    def answer(obj):
        return web.json_response(obj, dumps=lambda o: json.dumps(o, ensure_ascii=False))

    def sign_error(self, name):
        self.count(name + ".signError")
        return self.answer({"ret": -1, "msg": "sign error"})

    @staticmethod
    def data_of(request):
        try:
            data = json.loads(request.query.get("data", ""))
        except ValueError:
            return None
        return data if isinstance(data, dict) else None

    def token_for(self, player):
        """A session token encrypted for the client with the public key of its last notice."""
        if self.client_public is None:
            return ""
        key = serialization.load_der_public_key(base64.b64decode(self.client_public))
        return b64(key.encrypt(("token-%d" % player).encode(), rsa_padding.PKCS1v15()))

    # --- web API -----------------------------------------------------------------------

    async def check_update(self, request):
        self.count("CheckUpdate")
        return self.answer({"ret": 0, "version": "1.0.0", "channel": request.query.get("channel", "")})

    async def notice(self, request):
        self.count("Notice")
        data = self.data_of(request)
        if data is None or not all(isinstance(data.get(k), str) for k in ("ck", "cr", "sign")):
            return self.answer({"ret": -2, "msg": "bad payload"})
        try:
            client_public = self.crypto.aes_decrypt(base64.b64decode(data["cr"], validate=True)).decode()
        except Exception:
            return self.answer({"ret": -2, "msg": "cr does not decrypt"})
        if self.crypto.sign(data["ck"] + client_public) != data["sign"]:
            return self.sign_error("Notice")
        self.client_public = client_public
        skey = b64(self.crypto.aes_encrypt(self.public_text.encode()))
        return self.answer({"ret": 0, "skey": skey, "notice": "欢迎来到 Quill"})

    async def local_login(self, request):
        self.count("LocalLogin")
        data = self.data_of(request)
        if data is None or list(data) != ["gid", "acc", "pwd", "sign"]:
            return self.answer({"ret": -2, "msg": "bad payload"})
        if self.crypto.sign(data["gid"] + data["acc"] + data["pwd"]) != data["sign"]:
            return self.sign_error("LocalLogin")
        try:
            md5 = self.rsa.decrypt(base64.b64decode(data["pwd"], validate=True),
                                   rsa_padding.PKCS1v15()).decode()
        except Exception:
            return self.answer({"ret": 2, "msg": "password does not decrypt"})
        expected = ACCOUNTS.get(data["acc"])
        if expected is None or hashlib.md5(expected.encode()).hexdigest() != md5:
            return self.answer({"ret": 1, "msg": "wrong account or password"})
        return self.answer({"ret": 0, "playerid": 1001, "token": self.token_for(1001)})

    async def wx_login(self, request):
        self.count("WxLogin")
        data = self.data_of(request)
        if data is None or list(data) != ["gid", "code", "sign", "machineCode", "channel"]:
            return self.answer({"ret": -2, "msg": "bad payload"})
        if self.crypto.sign(data["gid"] + data["code"] + data["channel"]) != data["sign"]:
            return self.sign_error("WxLogin")
        return self.answer({"ret": 0, "playerid": 2001, "refresh_token": "rt-" + data["code"],
                            "token": self.token_for(2001)})

    async def wx_relogin(self, request):
        self.count("WxReLogin")
        data = self.data_of(request)
        if data is None or list(data) != ["gid", "refresh_token", "sign", "machineCode", "channel"]:
            return self.answer({"ret": -2, "msg": "bad payload"})
        if self.crypto.sign(data["gid"] + data["refresh_token"] + data["channel"]) != data["sign"]:
            return self.sign_error("WxReLogin")
        return self.answer({"ret": 0, "playerid": 2001, "token": self.token_for(2001)})

    async def hw_login(self, request):
        self.count("HWLogin")
        data = self.data_of(request)
        if data is None or list(data) != ["gid", "huaweiData", "machineCode", "sign", "channel"]:
            return self.answer({"ret": -2, "msg": "bad payload"})
        signed = data["gid"] + data["channel"] + data["machineCode"] + data["huaweiData"]
        if self.crypto.sign(signed) != data["sign"]:
            return self.sign_error("HWLogin")
        return self.answer({"ret": 0, "playerid": 3001, "token": self.token_for(3001)})

    async def pay(self, request):
        self.count("Pay")
        params = request.query.get("params", "").split(",")
        if len(params) != 3 or not all(p.lstrip("-").isdigit() for p in params):
            return self.answer({"ret": -2, "msg": "bad params"})
        return self.answer({"ret": 0, "order": "order-" + "-".join(params),
                            "applink": request.query.get("applink", "")})

    async def customer_service(self, request):
        self.count("CustomerService")
        return self.answer({"ret": 0, "qq": "10000", "wechat": "quill-service"})

    async def activity(self, request):
        self.count("Activity")
        return self.answer({"ret": 0, "channel": request.query.get("channel", ""), "count": 2})

    async def feedback(self, request):
        self.count("Feedback")
        body = await request.read()
        self.last_feedback = {
            "contentType": request.headers.get("Content-Type", ""),
            "contentLength": request.headers.get("Content-Length", ""),
            "paramaters": request.headers.get("paramaters", ""),
            "connection": request.headers.get("Connection", ""),
            "body": body.decode("utf-8", "replace"),
        }
        if self.crypto.sign(body.decode("utf-8", "replace")) != request.query.get("sign", ""):
            return self.sign_error("Feedback")
        return self.answer({"ret": 0, "msg": "谢谢"})

    # --- WeChat open platform ---------------------------------------------------------

    async def sns_access_token(self, request):
        self.count("sns.access_token")
        q = request.query
        if q.get("grant_type") != "authorization_code" or not q.get("code"):
            return self.answer({"errcode": 40029, "errmsg": "invalid code"})
        return self.answer({"access_token": "at-" + q["code"], "expires_in": 7200,
                            "refresh_token": "rt-" + q["code"], "openid": "openid-" + q["code"],
                            "scope": "snsapi_userinfo", "unionid": "union-" + q["code"]})

    async def sns_refresh(self, request):
        self.count("sns.refresh_token")
        q = request.query
        if q.get("grant_type") != "refresh_token" or not q.get("refresh_token"):
            return self.answer({"errcode": 40030, "errmsg": "invalid refresh_token"})
        return self.answer({"access_token": "at2", "expires_in": 7200,
                            "refresh_token": q["refresh_token"], "openid": "openid-r",
                            "scope": "snsapi_userinfo"})

    async def sns_userinfo(self, request):
        self.count("sns.userinfo")
        port = request.url.port
        openid = request.query.get("openid", "")
        if not request.query.get("access_token"):
            return self.answer({"errcode": 41001, "errmsg": "access_token missing"})
        return self.answer({"openid": openid, "nickname": "钓鱼人", "sex": 1,
                            "headimgurl": "http://127.0.0.1:%d/heads/red.png" % port,
                            "unionid": "union-" + openid.replace("openid-", "", 1)})

    async def sns_auth(self, request):
        self.count("sns.auth")
        ok = request.query.get("access_token", "").startswith("at")
        return self.answer({"errcode": 0 if ok else 40001, "errmsg": "ok" if ok else "invalid"})

    # --- head images -------------------------------------------------------------------

    async def head(self, request):
        name = request.match_info["name"]
        self.count("head." + name)
        if name.startswith("fail-once"):
            if not self.head_failures.get(name):
                self.head_failures[name] = True
                return web.Response(status=500, text="try again")
        if name.startswith("broken"):
            return web.Response(body=b"\x89PNG\r\n\x1a\nnot really", content_type="image/png")
        colours = {"red": (255, 0, 0), "green": (0, 255, 0)}
        colour = next((c for n, c in colours.items() if name.startswith(n)), (0, 0, 255))
        return web.Response(body=png(4, 3, colour), content_type="image/png")

    # --- channel -----------------------------------------------------------------------

    async def channel(self, request):
        ws = web.WebSocketResponse(max_msg_size=1 << 20)
        await ws.prepare(request)
        self.count("channel.open")
        self.peers.add(ws)
        try:
            async for msg in ws:
                if msg.type == WSMsgType.BINARY:
                    if self.raw_echo:
                        await ws.send_bytes(msg.data)
                    else:
                        await self.channel_message(ws, msg.data)
        finally:
            self.peers.discard(ws)
        return ws

    async def channel_message(self, ws, data):
        head = self.header.unpack(data)
        if head is None:
            self.count("channel.badHeader")
            return
        msg_id, size, encrypt = head
        body = data[Header.SIZE:]
        if encrypt:
            try:
                body = self.crypto.aes_decrypt(body)
            except Exception:
                self.count("channel.badBody")
                return
        if size < 0 or len(body) != size:
            self.count("channel.badSize")
            return
        self.count("channel.message")
        await ws.send_bytes(self.channel_bytes(msg_id, body, encrypt))

    def channel_bytes(self, msg_id, body, encrypt):
        payload = self.crypto.aes_encrypt(body) if encrypt else body
        return self.header.pack(msg_id, len(body), encrypt) + payload

    # --- test hooks --------------------------------------------------------------------

    async def test_stats(self, request):
        return self.answer({"stats": self.stats, "feedback": self.last_feedback})

    async def test_burst(self, request):
        count = int(request.query.get("count", "1"))
        for ws in list(self.peers):
            for i in range(1, count + 1):
                await ws.send_bytes(self.channel_bytes(i, b"burst-%d" % i, False))
        return self.answer({"ret": 0, "sent": count * len(self.peers)})


    async def test_bad(self, request):
        kind = request.query.get("kind", "")
        good = self.header.pack(7, 2, False) + b"ok"
        bad = {
            "short": good[:10],
            "mark": Header(bytes(b ^ 0xFF for b in self.header.mark).hex(),
                           self.header.key.hex()).pack(7, 2, False) + b"ok",
            "beyond": self.header.pack(7, 50, False) + b"ok",
            "negative": self.header.pack(7, -1, False) + b"ok",
        }.get(kind)
        if bad is None:
            return self.answer({"ret": -2, "msg": "kind is short, mark, beyond or negative"})
        for ws in list(self.peers):
            await ws.send_bytes(bad)
            await ws.send_bytes(good)
        return self.answer({"ret": 0})


def build_app(service):
    app = web.Application(client_max_size=1 << 20)
    s = service
    app.add_routes([
        web.get("/", s.channel),
        web.get("/api/Main/CheckUpdate", s.check_update),
        web.get("/api/Main/Notice", s.notice),
        web.get("/api/Local/LocalLogin", s.local_login),
        web.get("/api/WxLogin/Login", s.wx_login),
        web.get("/api/WxLogin/ReLogin", s.wx_relogin),
        web.get("/api/APKLogin/HWLogin", s.hw_login),
        web.get("/api/Recharge/Pay", s.pay),
        web.get("/api/Main/CustomerService", s.customer_service),
        web.get("/api/Main/Activity", s.activity),
        web.post("/api/Main/Feedback", s.feedback),
        web.get("/sns/oauth2/access_token", s.sns_access_token),
        web.get("/sns/oauth2/refresh_token", s.sns_refresh),
        web.get("/sns/userinfo", s.sns_userinfo),
        web.get("/sns/auth", s.sns_auth),
        web.get("/heads/{name}", s.head),
        web.get("/test/stats", s.test_stats),
        web.get("/test/burst", s.test_burst),
        web.get("/test/bad", s.test_bad),
    ])
    return app


async def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--settings", help="the client's settings.json, for the shared keys")
    parser.add_argument("--raw-echo", action="store_true")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()
    settings = {}
    if args.settings:
        with open(args.settings, encoding="utf-8") as f:
            settings = json.load(f)
    runner = web.AppRunner(build_app(Service(settings, args.raw_echo)), access_log=None)
    await runner.setup()
    tls = None
    if args.cert and args.key:
        tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls.load_cert_chain(args.cert, args.key)
    site = web.TCPSite(runner, "127.0.0.1", args.port, ssl_context=tls)
    await site.start()
    port = site._server.sockets[0].getsockname()[1]
    print("port %d" % port, flush=True)
    loop = asyncio.get_running_loop()
    stdin_closed = loop.create_future()

    def on_stdin():
        if not os.read(sys.stdin.fileno(), 4096) and not stdin_closed.done():
            stdin_closed.set_result(None)

    loop.add_reader(sys.stdin.fileno(), on_stdin)
    await stdin_closed
    await runner.cleanup()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        pass
