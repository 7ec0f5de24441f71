#!/usr/bin/python3
"""Drives the built program as a user would, under an X server of its own (Xvfb).

    real_walk.py BUILD_DIR [--messages 100000] [--imap-messages 20000] [--runs 3] [--steps 200]

Makes a data folder (bench_real_walk_setup: the inbox holds --messages synthetic messages, an IMAP
account on the test Dovecot whose INBOX holds --imap-messages messages of gen_corpus.py), then:
  1. the first start, which builds the inbox's index, under X and offscreen: exec -> list painted;
  2. --runs warm starts, each a fresh process: exec -> list painted; the arrow key through --steps
     inbox messages (key -> preview painted; the first step is sent as soon as the list has painted);
     the folder "Rundmails" (1 MB HTML mails with 20 inline pictures): by turns the arrow key to the
     next mail (key -> preview painted) and a bare browser view of the engine's defaults, put over the
     preview in the same process, loading the same kind of document from a file (load -> painted);
     the IMAP INBOX selected (selection -> all rows listed) and the arrow key through --steps of its
     messages, none of them with a local copy (the account's cache is removed before each run).
Times come from the program's own log (TOLVAR_TIMING_LOG: monotonic stamps at "list painted" and
"preview painted"; until the browser parts are up the preview is the interim text view, and the browser
view's taking over is stamped "preview-engine") against the driver's monotonic clock at exec. The machine's load is printed with
the figures. A window grab from the middle of the IMAP walk of the first run goes to BUILD_DIR.
"""
import argparse
import atexit
import glob
import json
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from benchx import start_xvfb  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = [os.path.join(HERE, *[".."] * up, "shared", "tools") for up in (2, 3)]
ap = argparse.ArgumentParser()
ap.add_argument("build")
ap.add_argument("--tools", default=next((t for t in TOOLS if os.path.isdir(t)), TOOLS[0]))
ap.add_argument("--messages", type=int, default=100000)
ap.add_argument("--imap-messages", type=int, default=20000)
ap.add_argument("--runs", type=int, default=3)
ap.add_argument("--steps", type=int, default=200)
ap.add_argument("--pause", type=int, default=150, help="ms between a painted preview and the next key")
ap.add_argument("--imap-timeout", type=int, default=300, help="s for the IMAP list to fill")
ap.add_argument("--no-imap", action="store_true")
ap.add_argument("--no-html", action="store_true", help="leave out the 1 MB HTML mails against the bare view")
ap.add_argument("--reuse", action="store_true", help="keep the inbox (and its index) of the last run")
ap.add_argument("--no-rebuild", action="store_true", help="leave out the first starts that build the index")
a = ap.parse_args()
build = os.path.abspath(a.build)
program = os.path.join(build, "bin", "tolvar")
work = os.path.join(build, "bench-data", "realwalk")
data = os.path.join(work, "data")
os.makedirs(work, exist_ok=True)


def load():
    return open("/proc/loadavg").read().split()[:3]


def log(msg):
    print(msg, flush=True)


# ---- the X server ----
display = start_xvfb()

# ---- the servers and the IMAP mailbox ----
imap = None
ca_file = None
if not a.no_imap:
    info_dir = os.path.join(build, "bench-servers-walk")
    HARNESS = os.path.join(HERE, "..", "tests", "servers", "harness.py")
    subprocess.run(["/usr/bin/python3", HARNESS, "stop", info_dir], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["/usr/bin/python3", HARNESS, "start", info_dir], check=True, stdout=subprocess.DEVNULL)
    atexit.register(lambda: subprocess.run(["/usr/bin/python3", HARNESS, "stop", info_dir], stdout=subprocess.DEVNULL))
    info = json.load(open(os.path.join(info_dir, "servers.json")))
    corpus = os.path.join(build, "bench-data", "corpus%d" % a.imap_messages)
    if not os.path.isdir(os.path.join(corpus, "cur")):
        subprocess.run(["/usr/bin/python3", os.path.join(a.tools, "gen_corpus.py"), corpus, str(a.imap_messages)],
                       check=True, stdout=subprocess.DEVNULL)
    user = info["users"][-2]
    maildir = os.path.join(info["mail_root"], user, "Maildir")
    shutil.rmtree(os.path.join(info["mail_root"], user), ignore_errors=True)
    for sub in ("cur", "new", "tmp"):
        os.makedirs(os.path.join(maildir, sub))
    for f in sorted(glob.glob(os.path.join(corpus, "cur", "*"))):
        shutil.copy(f, os.path.join(maildir, "cur"))
    uid = info.get("mail_uid", 65534)
    for root, dirs, names in os.walk(os.path.join(info["mail_root"], user)):
        for n in dirs + names:
            os.chown(os.path.join(root, n), uid, uid)
    os.chown(os.path.join(info["mail_root"], user), uid, uid)
    imap = [info["address"], "143", user, info["password"]]
    ca_file = info["ca_file"]

reuse = a.reuse and os.path.exists(os.path.join(data, "base", "Mails", "Posteingang.idx"))
if not reuse:
    shutil.rmtree(data, ignore_errors=True)
out = subprocess.run([os.path.join(build, "bin", "bench_real_walk_setup"), data, str(-1 if reuse else a.messages)] + (imap or []),
                     check=True, capture_output=True, text=True).stdout
mails = out.strip().splitlines()[-1]
private = tempfile.mkdtemp(prefix="realwalk-")
atexit.register(lambda: shutil.rmtree(private, ignore_errors=True))


class Run:
    """One process of the program with its log and command pipe."""

    def __init__(self, platform="xcb"):
        self.log_path = os.path.join(work, "timing.log")
        if os.path.exists(self.log_path):
            os.remove(self.log_path)
        env = dict(os.environ)
        for k, sub in (("XDG_RUNTIME_DIR", "run"), ("XDG_CONFIG_HOME", "config"), ("XDG_CACHE_HOME", "cache")):
            env[k] = os.path.join(private, sub)
            os.makedirs(env[k], mode=0o700, exist_ok=True)
        env.update(TOLVAR_DATA_DIR=data, TOLVAR_TIMING_LOG=self.log_path, DISPLAY=display,
                   QT_QPA_PLATFORM=platform, LANG="de_DE.UTF-8")
        if ca_file:  # STARTTLS to the test Dovecot: its certificate comes from the run's own CA
            env["TOLVAR_EXTRA_CA"] = ca_file
        if os.geteuid() == 0:  # the engine refuses its sandbox as root
            env.setdefault("QTWEBENGINE_DISABLE_SANDBOX", "1")
        os.sync()
        self.t0 = time.monotonic_ns()
        self.p = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=open(os.path.join(work, "program.out"), "wb"),
                                  stderr=subprocess.STDOUT, env=env)
        self.seen = 0
        self.phases = []

    def events(self):
        try:
            lines = open(self.log_path).read().splitlines()
        except FileNotFoundError:
            return []
        return [l.split(" ", 2) for l in lines]

    def wait(self, name, timeout=120, after=0):
        """The first event of that name after index `after`; returns (index, ns, detail)."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            ev = self.events()
            for i, e in enumerate(ev[after:], after):
                if e[0] == name:
                    return i, int(e[1]), (e[2] if len(e) > 2 else "")
            if self.p.poll() is not None:
                raise SystemExit("the program ended (%s); see %s" % (self.p.returncode, os.path.join(work, "program.out")))
            time.sleep(0.01)
        raise SystemExit("no %s within %d s" % (name, timeout))

    def send(self, line):
        self.p.stdin.write((line + "\n").encode())
        self.p.stdin.flush()

    def walk(self, steps):
        start = len(self.events())
        self.send("walk %d %d" % (steps, a.pause))
        try:
            self.wait("walk-done", timeout=60 + steps * 5, after=start)
        except SystemExit:
            n = len(self.events())
            self.send("grab " + os.path.join(build, "realwalk-failure.png"))
            self.wait("grab", after=n, timeout=20)
            if os.environ.get("REALWALK_STACK"):
                subprocess.run(["gdb", "-p", str(self.p.pid), "-batch", "-ex", "thread apply all bt 30"],
                               stdout=open(os.path.join(work, "stack.txt"), "w"), stderr=subprocess.DEVNULL)
            self.quit()
            raise
        ev = self.events()[start:]
        times, key, marks = [], None, {}
        for e in ev:
            if e[0] == "key" and key is None:  # a step over a group header is one step
                key = int(e[1])
                marks = {}
            elif e[0].startswith("step-") and key is not None and e[0] not in marks:
                marks[e[0]] = (int(e[1]) - key) / 1e6
            elif e[0] == "preview-painted" and key is not None:
                times.append((int(e[1]) - key) / 1e6)
                self.phases.append(marks)
                key = None
        return times

    def phase_medians(self, skip=1):
        """Where the steps' time went: each stage's median offset from the key press (ms)."""
        rows = self.phases[skip:]
        names = sorted({n for m in rows for n in m}, key=lambda n: statistics.median(m[n] for m in rows if n in m))
        return ", ".join("%s %.0f" % (n[5:], statistics.median(m[n] for m in rows if n in m)) for n in names)

    def quit(self):
        # As at a session end: the program saves and ends without questions (a big folder asks one).
        self.p.send_signal(signal.SIGTERM)
        try:
            self.p.wait(60)
        except subprocess.TimeoutExpired:
            self.p.kill()
            self.p.wait()


def stats(times):
    s = sorted(times)
    p95 = s[min(len(s) - 1, int(round(0.95 * (len(s) - 1))))]
    return "median %.0f ms, p95 %.0f ms, max %.0f ms (n=%d)" % (statistics.median(s), p95, s[-1], len(s))


imap_settings = open(os.path.join(mails, "IMAPOpt.xml"), "rb").read() if imap else None


def remove_imap_cache():
    """The account as freshly set up: no header cache, no local copies."""
    if not imap:
        return
    for f in os.listdir(mails):
        if f.startswith("INBOX") or f.startswith("Imap Konto"):
            os.remove(os.path.join(mails, f))
    open(os.path.join(mails, "IMAPOpt.xml"), "wb").write(imap_settings)


log("load at start: %s" % " ".join(load()))
if not a.no_rebuild:
    # By turns and in both orders: the first start after the folder was written pays for its pages.
    rebuild = {"xcb": [], "offscreen": []}
    for platform in ("xcb", "offscreen", "offscreen", "xcb"):
        for f in glob.glob(os.path.join(mails, "Posteingang.idx")):
            os.remove(f)
        r = Run(platform)
        _, t, rows = r.wait("list-painted", timeout=300)
        rebuild[platform].append((t - r.t0) / 1e9)
        log("first start building the index (%s): exec -> list painted %.2f s, %s rows; load %s"
            % ("X" if platform == "xcb" else "offscreen", (t - r.t0) / 1e9, rows, " ".join(load())))
        r.quit()
    log("first start building the index: X %.2f s against offscreen %.2f s (%.2fx, sums of two each)"
        % (sum(rebuild["xcb"]), sum(rebuild["offscreen"]), sum(rebuild["xcb"]) / sum(rebuild["offscreen"])))

def html_against_bare(r, grabs):
    """By turns: the next 1 MB HTML mail in the preview, the same kind of document in the bare view (ms each)."""
    n0 = len(r.events())
    r.send("folder lokale Ordner/Rundmails")
    _, _, ok = r.wait("folder", after=n0)
    if ok != "ok":
        raise SystemExit("the folder Rundmails was not found")
    time.sleep(1.0)
    preview, bare = [], []
    r.phases = []
    for i in range(11):
        if i % 2 == 0:
            order = ("preview", "bare")
        else:
            order = ("bare", "preview")
        for what in order:
            if what == "preview":
                preview += r.walk(1)
            else:
                n1 = len(r.events())
                r.send("bare " + os.path.join(data, "bare", str(i), "index.html"))
                _, t0, _ = r.wait("bare-start", after=n1)
                _, t1, _ = r.wait("bare-painted", after=n1)
                bare.append((t1 - t0) / 1e6)
            if i == 1 and grabs:  # what each showed, for a look
                n2 = len(r.events())
                r.send("grab " + os.path.join(build, "realwalk-html-%s.png" % what))
                r.wait("grab", after=n2)
            time.sleep(0.3)
    log("1 MB HTML step stages (median ms from the key): %s" % r.phase_medians())
    return preview, bare


results = {"start": [], "first": [], "shown": [], "engine": [], "local": [], "imap_select": [], "imap_first": [], "imap": [], "html": [], "bare": []}
for run in range(a.runs):
    remove_imap_cache()
    r = Run()
    _, t, rows = r.wait("list-painted")
    start_ms = (t - r.t0) / 1e6
    # Where the start went: exec -> main() -> window made -> shown -> list painted; the browser engine.
    phases = {}
    for e in r.events():
        if e[0] in ("main", "form-create", "show", "list-painted", "web-loaded", "engine-start", "engine-started") and e[0] not in phases:
            phases[e[0]] = (int(e[1]) - r.t0) / 1e6
    local = r.walk(a.steps // 2)
    if run == 0:
        n2 = len(r.events())
        r.send("grab " + os.path.join(build, "realwalk-local-midwalk.png"))
        r.wait("grab", after=n2)
    local += r.walk(a.steps - a.steps // 2)
    log("run %d local step stages (median ms from the key): %s" % (run + 1, r.phase_medians()))
    phases.update({e[0]: (int(e[1]) - r.t0) / 1e6 for e in r.events() if (e[0].startswith("engine") or e[0] == "web-loaded") and e[0] not in phases})
    log("run %d start: %s" % (run + 1, ", ".join("%s %.0f" % kv for kv in sorted(phases.items(), key=lambda kv: kv[1]))))
    # What the user waits for in all: the first message painted, counted from exec (the key goes out as
    # soon as the list has painted, whether the window takes it at once or after the engine's start).
    shown_ms = next(((int(e[1]) - r.t0) / 1e6 for e in r.events() if e[0] == "preview-painted"), float("nan"))
    # Until the browser parts are up, the first message is painted by the interim view; the browser view
    # takes over later ("preview-engine", the browser view's first paint once the interim view is gone).
    engine_ms = next(((int(e[1]) - r.t0) / 1e6 for e in r.events() if e[0] == "preview-engine"), float("nan"))
    line = "run %d: exec -> list painted %.0f ms (%s rows); first message %.0f ms (exec -> painted %.0f ms, browser view took over %.0f ms); local walk %s" % (
        run + 1, start_ms, rows, local[0], shown_ms, engine_ms, stats(local[1:]))
    results["start"].append(start_ms)
    results["first"].append(local[0])
    results["shown"].append(shown_ms)
    results["engine"].append(engine_ms)
    results["local"] += local[1:]
    if not a.no_html:
        hp, hb = html_against_bare(r, run == 0)
        # The first of each warms the engine's page and is left out.
        results["html"].append(statistics.median(hp[1:]))
        results["bare"].append(statistics.median(hb[1:]))
        line += "; 1 MB HTML: preview median %.0f ms (%s), bare view median %.0f ms (%s), %.2fx" % (
            results["html"][-1], "/".join("%.0f" % x for x in hp), results["bare"][-1], "/".join("%.0f" % x for x in hb),
            results["html"][-1] / results["bare"][-1])
    if imap:
        n0 = len(r.events())
        r.send("folder Imap Konto/INBOX")
        _, t_sel, ok = r.wait("folder", after=n0)
        if ok != "ok":
            raise SystemExit("the IMAP INBOX node was not found")
        # All rows listed: polled.
        while True:
            n1 = len(r.events())
            r.send("rows")
            _, t_rows, count = r.wait("rows", after=n1)
            if int(count) >= a.imap_messages:
                break
            if (t_rows - t_sel) / 1e9 > a.imap_timeout:
                n2 = len(r.events())
                r.send("grab " + os.path.join(build, "realwalk-failure.png"))
                r.wait("grab", after=n2)
                r.quit()
                raise SystemExit("the IMAP list stopped at %s rows (window in realwalk-failure.png)" % count)
            time.sleep(0.05)
        half = a.steps // 2
        walk1 = r.walk(half)
        if run == 0:
            n2 = len(r.events())
            r.send("grab " + os.path.join(build, "realwalk-midwalk.png"))
            r.wait("grab", after=n2)
        walk2 = r.walk(a.steps - half)
        iw = walk1 + walk2
        line += "; IMAP: select -> %d rows %.2f s, first message %.0f ms, walk %s" % (
            int(count), (t_rows - t_sel) / 1e9, iw[0], stats(iw[1:]))
        results["imap_select"].append((t_rows - t_sel) / 1e9)
        results["imap_first"].append(iw[0])
        results["imap"] += iw[1:]
    r.quit()
    log(line + "; load %s" % " ".join(load()))

log("all runs: exec -> list painted %s ms; first message %s ms (exec -> painted %s ms, browser view took over %s ms); local %s" % (
    "/".join("%.0f" % x for x in results["start"]), "/".join("%.0f" % x for x in results["first"]),
    "/".join("%.0f" % x for x in results["shown"]), "/".join("%.0f" % x for x in results["engine"]), stats(results["local"])))
if results["html"]:
    log("all runs 1 MB HTML: preview medians %s ms, bare view medians %s ms, ratio of the medians' median %.2fx" % (
        "/".join("%.0f" % x for x in results["html"]), "/".join("%.0f" % x for x in results["bare"]),
        statistics.median(results["html"]) / statistics.median(results["bare"])))
if imap:
    log("all runs IMAP: first message %s ms; walk %s" % (
        "/".join("%.0f" % x for x in results["imap_first"]), stats(results["imap"])))
