#!/usr/bin/python3
"""Two builds measured by turns on the same machine; builds nothing.

    by_turns.py BUILD_A BUILD_B [--turns 5] [--cores 2,3] [--only start,send,answer] [--messages 100000]

Each turn runs every benchmark once in each build, the order of the builds reversed each turn, each timed
run pinned to the cores given (taskset). The machine's load (/proc/loadavg) is read before each run and
printed beside its figures; at the end the medians of each build and the ratio B / A, with the range of the
per-turn ratios and the load over the turns.

  start   the real program under an Xvfb of its own: exec -> the inbox's list painted, from the program's
          own log (TOLVAR_TIMING_LOG), and of it the window's making ("form-create" -> "form-created"),
          the installs until its show ("form-created" -> "show") and shown -> list painted. The data
          folder (--messages in the inbox) is made for each build with the bench_real_walk_setup of the
          first build that has it; each build starts once untimed first to build its index.
  send    bench_compose_send BM_SendTwentyMegabytes: the editor's longest stall after "Senden" with a
          20 MB attachment and the whole send (three sends a run).
  answer  bench_editor BM_OpenReplyTo1MBHtml under the Xvfb: the answer to a 1 MB HTML mail against the
          preview and against the bare engine's new window (its own ratios, and the answer's time), and the
          bare engine on the editor's page of it (in a new window; read-only in a view already shown)
          against the preview of the mail.

A benchmark that one build folder lacks is said and left out for both.
"""
import argparse
import atexit
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from benchx import start_xvfb  # noqa: E402

ap = argparse.ArgumentParser()
ap.add_argument("a", help="the first build folder (the reference)")
ap.add_argument("b", help="the second build folder")
ap.add_argument("--turns", type=int, default=5)
ap.add_argument("--cores", default="", help="cores for taskset, e.g. 2,3 (empty: not pinned)")
ap.add_argument("--only", default="start,send,answer")
ap.add_argument("--messages", type=int, default=100000)
ap.add_argument("--timeout", type=int, default=300, help="s for one run")
args = ap.parse_args()
builds = [os.path.abspath(args.a), os.path.abspath(args.b)]
names = ["A", "B"]
wanted = [w for w in args.only.split(",") if w]


def load():
    return " ".join(open("/proc/loadavg").read().split()[:3])


def log(msg):
    print(msg, flush=True)


def pinned(cmd):
    return (["taskset", "-c", args.cores] if args.cores else []) + cmd


def binary(build, name):
    path = os.path.join(build, "bin", name)
    return path if os.access(path, os.X_OK) else None


private = tempfile.mkdtemp(prefix="by-turns-")
atexit.register(lambda: shutil.rmtree(private, ignore_errors=True))


display = start_xvfb()


def base_env(tag):
    env = dict(os.environ)
    for k, sub in (("XDG_RUNTIME_DIR", "run"), ("XDG_CONFIG_HOME", "config"), ("XDG_CACHE_HOME", "cache")):
        env[k] = os.path.join(private, tag, sub)
        os.makedirs(env[k], mode=0o700, exist_ok=True)
    env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb", LANG="de_DE.UTF-8")
    if os.geteuid() == 0:  # the engine refuses its sandbox as root
        env.setdefault("QTWEBENGINE_DISABLE_SANDBOX", "1")
    return env


# ---- start: exec -> list painted ----
start_data = {}


def prepare_start():
    if not all(binary(b, "tolvar") for b in builds):
        for b, n in zip(builds, names):
            if not binary(b, "tolvar"):
                log("start: %s has no bin/tolvar: left out" % b)
        return False
    setup = next((s for s in (binary(b, "bench_real_walk_setup") for b in builds) if s), None)
    if not setup:
        log("start: neither build has bin/bench_real_walk_setup (configure with -DTOLVAR_BUILD_BENCH=ON): left out")
        return False
    mails = ""
    for b, n in zip(builds, names):
        # Made in place for each build (its settings name their own folder), with the same maker.
        data = os.path.join(private, "data-" + n)
        out = subprocess.run([setup, data, str(args.messages)], check=True, capture_output=True, text=True).stdout
        mails = out.strip().splitlines()[-1]
        start_data[n] = data
        run_start(b, n, warm=True)  # the first start builds the index; not timed
    log("start: %d messages in %s" % (args.messages, mails))
    return True


def run_start(build, name, warm=False):
    stamps = os.path.join(private, "timing-" + name + ".log")
    if os.path.exists(stamps):
        os.remove(stamps)
    env = base_env("start-" + name)
    env.update(TOLVAR_DATA_DIR=start_data[name], TOLVAR_TIMING_LOG=stamps)
    os.sync()
    t0 = time.monotonic_ns()
    p = subprocess.Popen(pinned([binary(build, "tolvar")]), stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, env=env)
    events = {}
    end = time.monotonic() + args.timeout
    try:
        while "list-painted" not in events:
            if time.monotonic() > end:
                raise SystemExit("start (%s): no list painted within %d s" % (name, args.timeout))
            if p.poll() is not None:
                raise SystemExit("start (%s): the program ended (%s)" % (name, p.returncode))
            time.sleep(0.005)
            try:
                for line in open(stamps).read().splitlines():
                    parts = line.split(" ")
                    if len(parts) >= 2 and parts[0] not in events:
                        events[parts[0]] = int(parts[1])
            except FileNotFoundError:
                pass
    finally:
        p.send_signal(signal.SIGTERM)  # as at a session end
        try:
            p.wait(60)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
    if warm:
        return None
    ms = lambda a, b: (events[b] - events[a]) / 1e6 if a in events and b in events else float("nan")
    return {"exec_to_painted_ms": (events["list-painted"] - t0) / 1e6,
            "form_create_ms": ms("form-create", "form-created"),
            "installs_ms": ms("form-created", "show"),
            "show_to_painted_ms": ms("show", "list-painted")}


# ---- send and answer: google-benchmark programs ----
def run_bench(build, name, program, filt, env_extra=None):
    out = os.path.join(private, "bench-%s.json" % name)
    env = base_env("bench-" + name)
    env.update(env_extra or {})
    subprocess.run(pinned([binary(build, program), "--benchmark_filter=" + filt, "--benchmark_out=" + out,
                           "--benchmark_out_format=json"]),
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, timeout=args.timeout * 4)
    rows = [r for r in json.load(open(out))["benchmarks"] if r.get("run_type", "iteration") == "iteration"]
    return rows[0] if rows else {}


def run_send(build, name):
    r = run_bench(build, name, "bench_compose_send", "^BM_SendTwentyMegabytes/")
    return {"max_stall_ms": r.get("max_stall_ms", float("nan")), "send_ms": r.get("real_time", float("nan"))}


def run_answer(build, name):
    r = run_bench(build, name, "bench_editor", "^BM_OpenReplyTo1MBHtml/")
    nan = float("nan")
    preview = r.get("preview_ms", nan)
    # The bare engine's own times on the editor's page against the preview's of the mail: how far the
    # page itself (not the editor) is from the preview.
    got = {"answer_ms": r.get("editor_ms", nan), "answer/preview": r.get("ratio", nan),
           "answer/bare-new": r.get("ratio_floor_new", nan),
           "bare-new/preview": r.get("floor_new_ms", nan) / preview if preview else nan,
           "bare-read/preview": r.get("floor_read_ms", nan) / preview if preview else nan}
    # With TOLVAR_BENCH_FLOOR_AHEAD: the bare engine's window made ahead, by each form, against the preview.
    for k in sorted(r):
        if k.startswith("floor_ahead_") and k.endswith("_ms"):
            got["bare-ahead-%s/preview" % k[len("floor_ahead_"):-3]] = r[k] / preview if preview else nan
    return got


benches = []
if "start" in wanted and prepare_start():
    benches.append(("start", run_start))
for key, program, fn in (("send", "bench_compose_send", run_send), ("answer", "bench_editor", run_answer)):
    if key not in wanted:
        continue
    missing = [b for b in builds if not binary(b, program)]
    if missing:
        log("%s: no bin/%s in %s: left out" % (key, program, ", ".join(missing)))
        continue
    benches.append((key, fn))
if not benches:
    sys.exit("nothing to run")

log("A = %s\nB = %s\ncores: %s; load at start: %s" % (builds[0], builds[1], args.cores or "all", load()))
results = {}  # (bench, figure) -> {name: [values]}
ratios = {}   # (bench, figure) -> [B/A per turn]
loads = []
for turn in range(args.turns):
    order = [0, 1] if turn % 2 == 0 else [1, 0]
    for key, fn in benches:
        got = {}
        for i in order:
            before = load()
            loads.append(float(before.split()[0]))
            got[names[i]] = fn(builds[i], names[i])
            log("turn %d %-6s %s: %s  (load %s)" % (turn + 1, key, names[i],
                ", ".join("%s %.1f" % (k, v) if "/" not in k else "%s %.2f" % (k, v) for k, v in got[names[i]].items()),
                before))
        # A figure one build lacks counts as nan there (e.g. a form the older benchmark does not time).
        for fig in dict.fromkeys(list(got["A"]) + list(got["B"])):
            for n in names:
                got[n].setdefault(fig, float("nan"))
                results.setdefault((key, fig), {}).setdefault(n, []).append(got[n][fig])
            if got["A"][fig] and got["A"][fig] == got["A"][fig]:
                ratios.setdefault((key, fig), []).append(got["B"][fig] / got["A"][fig])

log("\nmedians over %d turns (load %.1f-%.1f):" % (args.turns, min(loads), max(loads)))
for (key, fig), per in results.items():
    med = lambda v: statistics.median([x for x in v if x == x] or [float("nan")])
    a_med, b_med = med(per["A"]), med(per["B"])
    r = ratios.get((key, fig), [])
    log("  %-6s %-20s A %8.2f  B %8.2f  B/A %.2fx (turns %s)" % (
        key, fig, a_med, b_med, b_med / a_med if a_med else float("nan"),
        ", ".join("%.2f" % x for x in r)))
