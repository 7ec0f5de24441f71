#!/usr/bin/python3
"""Starts the built program once as a new user meets it and ends it as that user would (run.sh --check).

    check_start.py <program> [<start time of run.sh, seconds since the epoch>]

The program runs offscreen with a home, data, settings, cache and runtime folder of its own, made empty
for this run. Its timing log (TOLVAR_TIMING_LOG) tells when the main window has painted its message
list and when the browser preview shows the first message; the commands the program then reads on its
standard input answer the dialogs a new user meets and close the window. Fails (exit 1, with what went wrong) when the program ends early, crashes, shows a dialog that
is not expected, or does not get somewhere in time; the waits grow with TOLVAR_TEST_TIMEOUT_FACTOR.
"""
import os
import subprocess
import sys
import tempfile
import time

# The question a new user meets once the window is up, and how a user who only looks around answers it.
FIRST_START_QUESTIONS = {"Internetkonto": "btnNo"}
END_QUESTION = "Wollen Sie das Programm beenden?"


def fail(message):
    print("check: " + message, file=sys.stderr, flush=True)
    sys.exit(1)


class Run:
    def __init__(self, program, root, factor):
        self.factor = factor
        self.log = os.path.join(root, "timing.log")
        env = dict(os.environ)
        env.pop("TOLVAR_DATA_DIR", None)
        folders = {"HOME": "home", "XDG_DATA_HOME": "data", "XDG_CONFIG_HOME": "config",
                   "XDG_CACHE_HOME": "cache", "XDG_RUNTIME_DIR": "runtime", "TMPDIR": "tmp"}
        for name, sub in folders.items():
            path = os.path.join(root, sub)
            os.makedirs(path, mode=0o700)
            env[name] = path
        env["QT_QPA_PLATFORM"] = "offscreen"
        env["TOLVAR_TIMING_LOG"] = self.log
        self.started = time.monotonic()
        self.proc = subprocess.Popen([program], stdin=subprocess.PIPE, env=env, cwd=env["HOME"])
        self.used = {}  # per event, how many of its lines were read

    def ended(self):
        code = self.proc.poll()
        if code is None:
            return None
        return "was killed by signal %d" % -code if code < 0 else "ended with exit code %d" % code

    def lines(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def wait_for(self, event, seconds, what, until_end=False):
        """The detail and the time (monotonic seconds) of the next logged `event` line; fails after `seconds`
        (scaled) or when the program ends, unless until_end: then None."""
        limit = seconds * self.factor
        deadline = time.monotonic() + limit
        while True:
            found = [line.split(" ", 2) for line in self.lines() if line.startswith(event + " ")]
            if len(found) > self.used.get(event, 0):
                words = found[self.used.get(event, 0)]
                self.used[event] = self.used.get(event, 0) + 1
                return (words[2] if len(words) > 2 else ""), int(words[1]) / 1e9
            gone = self.ended()
            if gone:
                if until_end:
                    return None
                fail("the program %s while waiting for %s" % (gone, what))
            if time.monotonic() > deadline:
                self.stop()
                fail("timed out after %d s waiting for %s" % (limit, what))
            time.sleep(0.05)

    def send(self, command):
        try:
            self.proc.stdin.write((command + "\n").encode())
            self.proc.stdin.flush()
        except BrokenPipeError:
            pass

    def dialog(self, until_end=False):
        """The open modal dialog's name and texts, "none", or None when the program has ended (until_end)."""
        self.send("dialog")
        got = self.wait_for("dialog", 10, "the answer to the command \"dialog\"", until_end)
        return got[0] if got else None

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def main():
    if len(sys.argv) not in (2, 3):
        raise SystemExit(__doc__)
    program = os.path.abspath(sys.argv[1])
    since = float(sys.argv[2]) if len(sys.argv) == 3 else None
    try:
        factor = max(1.0, float(os.environ.get("TOLVAR_TEST_TIMEOUT_FACTOR") or 1))
    except ValueError:
        factor = 1.0
    with tempfile.TemporaryDirectory(prefix="tolvar-check-") as root:
        run = Run(program, root, factor)
        rows, shown = run.wait_for("list-painted", 120, "the main window to paint its message list")
        shown_wall = time.time() - (time.monotonic() - shown)
        print("check: the main window showed %s message(s) %.1f s after the program's start%s" % (
            rows, shown - run.started, " (%.0f s after run.sh started)" % (shown_wall - since) if since else ""),
            flush=True)
        # The start ends with the first idle pass: a question for a new user comes right after it.
        run.wait_for("idle", 60, "the program's first idle pass after the window showed")
        deadline = time.monotonic() + 5 * factor
        while time.monotonic() < deadline:
            shown_dialog = run.dialog()
            if shown_dialog == "none":
                time.sleep(0.2)
                continue
            button = next((b for key, b in FIRST_START_QUESTIONS.items() if key in shown_dialog), None)
            if not button:
                run.stop()
                fail("the program showed a dialog a new user does not expect: " + shown_dialog)
            run.send("click " + button)
            run.wait_for("click", 10, "the click on %s" % button)
            print("check: answered the first start's question with %s: %s" % (button, shown_dialog), flush=True)
            break
        # The browser module loaded and its engine up: the preview shows the greeting in the browser view.
        run.wait_for("preview-engine", 120, "the browser preview to show the first message (libtolvar_web.so "
                     "and the browser engine)")
        # The window's close button; the program asks first.
        run.send("close")
        deadline = time.monotonic() + 30 * factor
        answered = False
        while run.ended() is None and not answered:
            shown_dialog = run.dialog(until_end=True)
            if shown_dialog is None:
                break
            if END_QUESTION in shown_dialog:
                run.send("click btnYes")
                answered = True
                print("check: answered \"%s\" with btnYes" % END_QUESTION, flush=True)
            elif shown_dialog != "none":
                run.stop()
                fail("the program showed a dialog a new user does not expect at its end: " + shown_dialog)
            elif time.monotonic() > deadline:
                run.stop()
                fail("timed out after %d s waiting for the question \"%s\"" % (30 * factor, END_QUESTION))
            else:
                time.sleep(0.2)
        try:
            code = run.proc.wait(timeout=60 * factor)
        except subprocess.TimeoutExpired:
            run.stop()
            fail("timed out after %d s waiting for the program to end after its window was closed" % (60 * factor))
        if code != 0:
            fail("the program %s at its end" % run.ended())
        print("check: the program ended cleanly %.1f s after its start" % (time.monotonic() - run.started),
              flush=True)


if __name__ == "__main__":
    main()
