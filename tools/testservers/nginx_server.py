#!/usr/bin/python3
"""Debian's nginx serving a folder on 127.0.0.1, for the transport tests and benchmarks.

  nginx_server.py ROOT WORKDIR [--cert FILE --key FILE]

Writes its own configuration into WORKDIR, starts nginx in the foreground on a free port
(plain HTTP, or HTTPS with the given certificate), prints "port N" once it accepts
connections, and stops nginx when its standard input closes.
"""
import argparse
import os
import signal
import socket
import subprocess
import sys
import time

CONFIG = """daemon off;
master_process off;
worker_processes 1;
pid {work}/nginx.pid;
error_log {work}/error.log warn;
events {{ worker_connections 4096; }}
http {{
  access_log off;
  client_body_temp_path {work}/body;
  proxy_temp_path {work}/proxy;
  fastcgi_temp_path {work}/fastcgi;
  uwsgi_temp_path {work}/uwsgi;
  scgi_temp_path {work}/scgi;
  keepalive_requests 1000000;
  keepalive_timeout 120s;
  types {{ text/plain txt; application/octet-stream bin; }}
  default_type application/octet-stream;
  server {{
    listen 127.0.0.1:{port} {ssl};
    {tls}
    root {root};
  }}
}}
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("work")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()
    tls = ""
    if args.cert:
        tls = "ssl_certificate %s; ssl_certificate_key %s;" % (args.cert, args.key)
    for _ in range(20):
        port = free_port()
        conf = os.path.join(args.work, "nginx.conf")
        with open(conf, "w") as f:
            f.write(CONFIG.format(work=args.work, port=port, root=os.path.abspath(args.root),
                                  ssl="ssl" if tls else "", tls=tls))
        nginx = subprocess.Popen(["/usr/sbin/nginx", "-p", args.work, "-c", conf],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(200):
            if nginx.poll() is not None:
                break
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                signal.signal(signal.SIGTERM, lambda *_: nginx.terminate())
                print("port", port, flush=True)
                sys.stdin.read()
                nginx.terminate()
                nginx.wait()
                return
            except OSError:
                time.sleep(0.02)
        if nginx.poll() is None:
            nginx.kill()
            nginx.wait()
    sys.exit("nginx did not start")


if __name__ == "__main__":
    main()
