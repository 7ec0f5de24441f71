#!/usr/bin/python3
"""Receive benchmark over POP3: the bare protocol client (floor.py pop3 raw) and the receive run, in the
same run against the same test Dovecot holding the same 10,000 messages (gen_corpus.py).

    receive_pop3.py BUILD_DIR [--tools DIR] [--runs N] [--road] [--only plain|tls|leave]

Starts the test servers (tests/servers/harness.py) in BUILD_DIR/bench-servers and stops them at the end,
makes the corpus once in BUILD_DIR/bench-data/corpus, and before every measured run loads the mailbox
afresh. Prints one table row per mode: seconds of the floor (best of N), seconds of the run, the ratio,
the run's peak memory, fsyncs counted by the program and by strace. With --road: the receive run alone
beside the same run started from the main window until its inbox list shows every message
(bench_road_receive), each on a freshly loaded mailbox, plain POP3 with delete; the ratio is the shell's share.
"""
import argparse
import atexit
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ap = argparse.ArgumentParser()
ap.add_argument("build")
# ../shared/tools beside the checkout (a worktree sits one level deeper)
TOOLS = [os.path.join(HERE, *[".."] * up, "shared", "tools") for up in (2, 3)]
ap.add_argument("--tools", default=next((t for t in TOOLS if os.path.isdir(t)), TOOLS[0]))
ap.add_argument("--runs", type=int, default=3)
ap.add_argument("--road", action="store_true")
ap.add_argument("--only", choices=("plain", "tls", "leave"), help="measure one mode")
a = ap.parse_args()
build = os.path.abspath(a.build)
tools = os.path.abspath(a.tools)
info_dir = os.path.join(build, "bench-servers")
data = os.path.join(build, "bench-data")
corpus = os.path.join(data, "corpus")

HARNESS = os.path.join(HERE, "..", "tests", "servers", "harness.py")
subprocess.run(["/usr/bin/python3", HARNESS, "stop", info_dir], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
subprocess.run(["/usr/bin/python3", HARNESS, "start", info_dir], check=True, stdout=subprocess.DEVNULL)
atexit.register(lambda: subprocess.run(["/usr/bin/python3", HARNESS, "stop", info_dir], stdout=subprocess.DEVNULL))
info = json.load(open(os.path.join(info_dir, "servers.json")))
if not os.path.isdir(os.path.join(corpus, "cur")):
    subprocess.run(["/usr/bin/python3", os.path.join(tools, "gen_corpus.py"), corpus, "10000"], check=True,
                   stdout=subprocess.DEVNULL)
files = sorted(glob.glob(os.path.join(corpus, "cur", "*")))
user = info["users"][-1]
maildir = os.path.join(info["mail_root"], user, "Maildir")
uid = info.get("mail_uid", 65534)


def load():
    for _ in range(20):  # the server may still be finishing the last session's removals
        shutil.rmtree(os.path.join(info["mail_root"], user), ignore_errors=True)
        try:
            for sub in ("cur", "new", "tmp"):
                os.makedirs(os.path.join(maildir, sub))
            break
        except FileExistsError:
            time.sleep(0.5)
    for f in files:
        shutil.copy(f, os.path.join(maildir, "cur", os.path.basename(f)))
    for root, dirs, names in os.walk(os.path.join(info["mail_root"], user)):
        for n in dirs + names:
            os.chown(os.path.join(root, n), uid, uid)
    os.chown(os.path.join(info["mail_root"], user), uid, uid)


def floor(tls):
    os.sync()  # no writeback of earlier runs in the measured time
    port = info["ports"]["pop3s" if tls else "pop3"]
    cmd = ["/usr/bin/python3", os.path.join(tools, "floor.py"), "pop3", "raw", "--host", info["address"],
           "--port", str(port), "--user", user, "--pass", info["password"], "--cafile", info["ca_file"]]
    if tls:
        cmd.append("--tls")
    t = time.perf_counter()
    out = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout.strip()
    return time.perf_counter() - t, out


def ours(tls, leave, strace=False, program="bench_receive_pop3"):
    os.sync()
    env = dict(os.environ, TOLVAR_BENCH_POP3_HOST=info["address"],
               TOLVAR_BENCH_POP3_PORT=str(info["ports"]["pop3s" if tls else "pop3"]),
               TOLVAR_BENCH_POP3_USER=user, TOLVAR_BENCH_POP3_PASS=info["password"],
               TOLVAR_BENCH_POP3_CA=info["ca_file"], TOLVAR_BENCH_LEAVE="1" if leave else "0",
               TOLVAR_BENCH_DATA=data, TOLVAR_BENCH_MESSAGES=str(len(files)))
    cmd = [os.path.join(build, "bin", program), "--benchmark_format=json"]
    if strace:
        cmd = ["strace", "-f", "-c", "-e", "trace=fsync,fdatasync,syncfs,sync,msync", "-o",
               os.path.join(data, "strace.txt")] + cmd
    out = subprocess.run(cmd, check=True, capture_output=True, text=True, env=env).stdout
    b = json.loads(out)["benchmarks"][0]
    if b.get("error_occurred"):
        sys.exit("run failed: " + b.get("error_message", ""))
    syscalls = None
    if strace:
        syscalls = 0
        for line in open(os.path.join(data, "strace.txt")):
            m = re.match(r"\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?(\w+)$", line)
            if m and m.group(2) in ("fsync", "fdatasync", "syncfs", "sync", "msync"):
                syscalls += int(m.group(1))
    return b["real_time"] / 1000.0, b, syscalls


if a.road:
    best = {}
    for _ in range(a.runs):
        for program in ("bench_receive_pop3", "bench_road_receive"):
            load()
            floor(False)  # Dovecot indexes the new mailbox on first access: not measured
            s, b, _ = ours(False, False, program=program)
            if program not in best or s < best[program][0]:
                best[program] = (s, b)
    (bare, bb), (road, rb) = best["bench_receive_pop3"], best["bench_road_receive"]
    print("| receive run alone | from \"Alle empfangen\" to the list shown (run ended) | ratio | peak memory (alone / road) | messages |")
    print("|---|---|---|---|---|")
    print("| %.2f s | %.2f s (%.2f s) | %.2f× | %.0f / %.0f MB | %d |" % (
        bare, road, rb["endedSeconds"], road / bare, bb["peakMB"], rb["peakMB"], rb["messages"]))
    sys.exit(0)

print("| mode | floor.py pop3 raw | receive run | ratio | peak memory | fsyncs (counted / strace) | messages |")
print("|---|---|---|---|---|---|---|")
for tls, leave in ((False, False), (True, False), (False, True)):
    if a.only and a.only != ("leave" if leave else "tls" if tls else "plain"):
        continue
    best_floor, best_ours, row = None, None, None
    for _ in range(a.runs):
        load()
        floor(tls)  # Dovecot indexes the new mailbox on first access: not measured
        f, _out = floor(tls)
        best_floor = f if best_floor is None else min(best_floor, f)
        s, b, _ = ours(tls, leave)
        if best_ours is None or s < best_ours:
            best_ours, row = s, b
    traced = -1  # no strace on this machine
    if shutil.which("strace"):
        load()
        floor(tls)
        _, _, traced = ours(tls, leave, strace=True)
    mode = ("TLS" if tls else "plain") + (", leave on server" if leave else ", delete")
    print("| %s | %.2f s | %.2f s | %.2f× | %.0f MB | %d / %d | %d |" % (
        mode, best_floor, best_ours, best_ours / best_floor, row["peakMB"], row["fsyncs"], traced, row["messages"]))
