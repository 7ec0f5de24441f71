#!/bin/sh
# Runs a command on the X display of xvfb-run with a window manager (openbox) managing it, as on a
# desktop: windows get frames, placement and the size the manager grants, which bare Xvfb does not give.
# The command's exit status is the script's.
set -u
if ! command -v openbox >/dev/null 2>&1; then
  echo "with_window_manager: openbox is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
# The manager has taken the screen once it names itself on the root window: within 10 s, longer on a
# machine the tests are told is busy.
limit=$(awk -v f="${TOLVAR_TEST_TIMEOUT_FACTOR:-1}" 'BEGIN { if (f + 0 < 1) f = 1; printf "%d", 200 * f }')
tries=0
until obxprop --root 2>/dev/null | grep -q '^_NET_SUPPORTING_WM_CHECK'; do
  tries=$((tries + 1))
  if [ "$tries" -gt "$limit" ] || ! kill -0 "$wm" 2>/dev/null; then
    echo "with_window_manager: openbox did not take the display $DISPLAY" >&2
    kill "$wm" 2>/dev/null
    exit 1
  fi
  sleep 0.05
done
# Tests that wait for a window's frame know that one will come.
TOLVAR_WINDOW_MANAGER=openbox "$@"
rc=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $rc
