#!/usr/bin/python3
"""The test command's verdict from ctest's JUnit files: how many tests passed, failed and skipped, and why
they skipped (the reason each test gave), in one last line.

    test_summary.py [--left-out TEXT] [--limit SECONDS] NAME=JUNIT.xml...

NAME names a ctest pass (e.g. "tests", "sanitizers"); a missing file counts as a pass that did not run.
--left-out adds tests that were not even handed to ctest (e.g. the server tests without a private
network), with why. --limit names ctest's limit per test: tests that took more than half of it are
listed, for they fail first on a busier machine.
"""
import argparse
import collections
import os
import re
import sys
import xml.etree.ElementTree as ET


def skip_reason(output):
    """The text GoogleTest prints after "Skipped" (GTEST_SKIP() << ...), or the test's last line."""
    lines = (output or "").splitlines()
    for i, line in enumerate(lines):
        if re.search(r"(^|: )Skipped$", line):
            text = []
            for rest in lines[i + 1:]:
                if not rest.strip() or rest.startswith("[  SKIPPED ]"):
                    break
                text.append(rest.strip())
            if text:
                return " ".join(text)
    return "no reason given"


def number(n):
    return "{:,}".format(n)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--left-out", default="")
    ap.add_argument("--limit", type=float, default=0)
    ap.add_argument("passes", nargs="+")
    args = ap.parse_args()

    total = passed = 0
    failed, missing, slow = [], [], []
    reasons = collections.Counter()
    for item in args.passes:
        name, _, path = item.partition("=")
        if not os.path.exists(path):
            missing.append(name)
            continue
        try:
            cases = ET.parse(path).getroot().iter("testcase")
        except ET.ParseError as e:
            missing.append("%s (%s)" % (name, e))
            continue
        for case in cases:
            total += 1
            label = case.get("name", "?") + ("" if name == "tests" else " (%s)" % name)
            seconds = float(case.get("time") or 0)
            if args.limit and seconds > args.limit / 2:
                slow.append("%s %.0f s" % (label, seconds))
            out = case.find("system-out")
            if case.find("skipped") is not None:
                reasons[skip_reason(out.text if out is not None else "")] += 1
            elif case.find("failure") is not None or case.get("status") == "fail":
                failed.append(label)
            else:
                passed += 1

    if failed:
        print("test: failed: " + ", ".join(failed))
    if slow:
        print("test: more than half of the limit of %g s: %s" % (args.limit, ", ".join(slow)))
    skipped = sum(reasons.values())
    verdict = "test: %s of %s tests passed" % (number(passed), number(total))
    if failed:
        verdict += ", %s failed" % number(len(failed))
    if skipped:
        verdict += "; %s skipped: %s" % (number(skipped), "; ".join(
            "%s %s" % (number(n), why) for why, n in reasons.most_common()))
    else:
        verdict += "; none skipped"
    if args.left_out:
        verdict += "; " + args.left_out
    if missing:
        verdict += "; did not run: " + ", ".join(missing)
    print(verdict)
    return 1 if failed or missing else 0


if __name__ == "__main__":
    sys.exit(main())
