#!/usr/bin/python3
"""The start's CPU by phase, two builds by turns: where the main thread's time goes until the list paints.

    start_cpu_phases.py TURNS BUILD_A DATA_A BUILD_B DATA_B [--cores 6,7]

Each start runs under `perf record` (a sample every 100 us of CPU, on CLOCK_MONOTONIC) and is ended with
SIGKILL as soon as the program stamps "list-painted" (TOLVAR_TIMING_LOG), so the end's own work is not
counted; use data folders made for this (bench_real_walk_setup, one start first to build the index). Each
sample is placed between the program's own stamps; printed are the medians over the turns of the main
thread's CPU ("main") and the other threads' ("other") in each phase, and the phase's wall time. The CPU
figures hold still where the wall time swings with the machine's load.
"""
import atexit, collections, os, shutil, signal, statistics, subprocess, sys, tempfile, time
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from benchx import start_xvfb
cores = sys.argv[sys.argv.index("--cores") + 1] if "--cores" in sys.argv else "6,7"
n = int(sys.argv[1]); builds = [(sys.argv[2], sys.argv[3]), (sys.argv[4], sys.argv[5])]
disp = start_xvfb()
priv = tempfile.mkdtemp(prefix="cpu-phases-")
atexit.register(lambda: shutil.rmtree(priv, ignore_errors=True))
order = ["main","app","modules","form-create","form-created","show","idle","tree-built","list-loaded","list-sorted","tree-read","list-painted"]
res = [collections.defaultdict(list), collections.defaultdict(list)]
def run(build, data, tag):
    stamps = os.path.join(priv, "t.log"); out = os.path.join(priv, "p.data")
    for f in (stamps, out):
        if os.path.exists(f): os.remove(f)
    env = dict(os.environ)
    for k, sub in (("XDG_RUNTIME_DIR", "run"), ("XDG_CONFIG_HOME", "config"), ("XDG_CACHE_HOME", "cache")):
        env[k] = os.path.join(priv, tag, sub); os.makedirs(env[k], mode=0o700, exist_ok=True)
    env.setdefault("QTWEBENGINE_DISABLE_SANDBOX", "1"); env.update(DISPLAY=disp, QT_QPA_PLATFORM="xcb", LANG="de_DE.UTF-8", TOLVAR_DATA_DIR=data, TOLVAR_TIMING_LOG=stamps)
    t0 = time.monotonic_ns()
    p = subprocess.Popen(["perf", "record", "-q", "-k", "CLOCK_MONOTONIC", "-e", "task-clock", "-c", "100000", "-o", out, "--",
                          "taskset", "-c", cores, os.path.join(build, "bin", "tolvar")], stdin=subprocess.PIPE,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    while True:
        time.sleep(0.002)
        try: s = open(stamps).read()
        except FileNotFoundError: s = ""
        if "list-painted" in s or p.poll() is not None: break
    for c in open("/proc/%d/task/%d/children" % (p.pid, p.pid)).read().split():
        os.kill(int(c), signal.SIGKILL)
    p.wait(60)
    ev = {}
    for l in open(stamps).read().splitlines():
        a = l.split(" ")
        ev.setdefault(a[0], int(a[1]))
    txt = subprocess.run(["perf", "script", "-i", out, "-F", "pid,tid,time,ip,sym,dso", "--ns"], capture_output=True, text=True).stdout
    return t0, ev, txt
for t in range(n):
    for i in ([0,1] if t % 2 == 0 else [1,0]):
        ld = open("/proc/loadavg").read().split()[0]
        t0, ev, txt = run(builds[i][0], builds[i][1], "AB"[i])
        marks = [(ev[k], k) for k in order if k in ev]
        cpu = collections.Counter()
        for line in txt.splitlines():
            parts = line.split()
            if len(parts) < 2: continue
            try:
                pid, tid = parts[0].split("/") if "/" in parts[0] else (parts[0], parts[1])
                tstr = [x for x in parts if x.endswith(":")][0][:-1]
            except (ValueError, IndexError):
                continue
            ts = int(float(tstr) * 1e9)
            ph = "pre-main"
            for mt, name in marks:
                if ts >= mt: ph = name
            who = "main" if pid == tid else "other"
            cpu[(ph, who)] += 0.1
        for k, v in cpu.items(): res[i][k].append(v)
        for j in range(len(marks) - 1):
            res[i][(marks[j][1], "wall")].append((marks[j + 1][0] - marks[j][0]) / 1e6)
        res[i][("wall", "painted")].append((ev["list-painted"] - t0) / 1e6)
        print(t, "AB"[i], "load", ld, "painted %.0f" % ((ev["list-painted"] - t0) / 1e6),
              "main cpu %.1f other %.1f" % (sum(v for k, v in cpu.items() if k[1] == "main"), sum(v for k, v in cpu.items() if k[1] == "other")), flush=True)
keys = sorted(set(res[0]) | set(res[1]), key=lambda k: (order.index(k[0]) if k[0] in order else -1, k[1]))
for k in keys:
    a = res[0].get(k, []); b = res[1].get(k, [])
    a += [0] * (n - len(a)); b += [0] * (n - len(b))
    print("%-14s %-6s A %7.1f  B %7.1f  diff %+6.1f" % (k[0], k[1], statistics.median(a), statistics.median(b), statistics.median(b) - statistics.median(a)))
