#!/usr/bin/python3
"""Many headless sample clients against one local game server at once.

Starts tools/game-server/game_server.py, then CLIENTS copies of the sample (real clock, 30
frames a second, two connections each) for SECONDS, and checks from each client's log that
every room packet pushed while it was connected arrived exactly twice (once per
connection), that none is missing between the first and the last it heard, and that the
first arrivals come in order. Reports the peak memory (VmHWM) of the clients.

usage: tools/load-test/load_test.py [--clients N] [--seconds S] [--quill PATH]
"""
import argparse
import collections
import os
import re
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ROOM = re.compile(r"LoginClient: room packet (\d+) on socket")


def peak_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def check(log_text):
    seqs = [int(m.group(1)) for m in ROOM.finditer(log_text)]
    if not seqs:
        return "heard no room packet"
    counts = collections.Counter(seqs)
    first, last = min(seqs), max(seqs)
    # The first and last packets may have reached only one connection (joining, quitting).
    for seq in range(first + 1, last):
        if counts[seq] != 2:
            return "room packet %d arrived %d times" % (seq, counts[seq])
    order = [s for i, s in enumerate(seqs) if s not in seqs[:i]]
    if order != sorted(order):
        return "room packets out of order"
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--clients", type=int, default=200)
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--quill", default=os.path.join(ROOT, "build/release/apps/quill/quill"))
    args = parser.parse_args()

    server = subprocess.Popen(["/usr/bin/python3", os.path.join(ROOT, "tools/game-server/game_server.py"),
                               "--push-interval", "0.5"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              text=True)
    port = int(server.stdout.readline().split()[1])
    work = tempfile.mkdtemp(prefix="quill-load-")
    frames = str(args.seconds * 30)
    clients = []
    for i in range(args.clients):
        log = open(os.path.join(work, "client-%d.log" % i), "w")
        proc = subprocess.Popen([args.quill, "run", os.path.join(ROOT, "build", "release", "sample-app"), "--data",
                                 os.path.join(work, "data-%d" % i), "--frames", frames, "--set",
                                 "ipConfig.loginPort=%d" % port], stdout=log, stderr=subprocess.STDOUT)
        clients.append((proc, log))
    peak = 0
    while any(proc.poll() is None for proc, _ in clients):
        for proc, _ in clients:
            if proc.poll() is None:
                peak = max(peak, peak_kib(proc.pid))
        time.sleep(1)
    server.stdin.close()
    server.wait()

    failures = 0
    heard = 0
    for i, (proc, log) in enumerate(clients):
        log.close()
        text = open(log.name).read()
        problem = "exit status %d" % proc.returncode if proc.returncode else check(text)
        heard += len(ROOM.findall(text))
        if problem:
            failures += 1
            if failures <= 5:
                print("client %d: %s" % (i, problem))
    print("%d clients, %d s: %d failed; %d room packets heard; peak memory of a client %.1f MiB"
          % (args.clients, args.seconds, failures, heard, peak / 1024.0))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
