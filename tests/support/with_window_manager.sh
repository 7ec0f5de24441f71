#!/bin/sh
# Runs a command on the X display it is given (tests/support/with_xvfb.sh, xvfb-run) with a window manager
# (openbox) managing it, as on a desktop: windows get frames, placement and the size the manager grants,
# which bare Xvfb does not give. The command's exit status is the script's.
set -u
if ! command -v openbox >/dev/null 2>&1; then
  echo "with_window_manager: openbox is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi
log=$(mktemp "${TMPDIR:-/tmp}/openbox.XXXXXX") || exit 1
# The manager has taken the screen once it names itself on the root window: within 10 s, longer on a
# machine the tests are told is busy.
limit=$(awk -v f="${TOLVAR_TEST_TIMEOUT_FACTOR:-1}" 'BEGIN { if (f + 0 < 1) f = 1; printf "%d", 200 * f }')
# An openbox that ends before it took the screen (seen now and then with many displays starting at
# once) is started again, twice at most; what it said is shown when it never does.
taken=0
for start in 1 2 3; do
  openbox --sm-disable >"$log" 2>&1 &
  wm=$!
  tries=0
  while [ "$tries" -le "$limit" ] && kill -0 "$wm" 2>/dev/null; do
    if obxprop --root 2>/dev/null | grep -q '^_NET_SUPPORTING_WM_CHECK'; then
      taken=1
      break
    fi
    tries=$((tries + 1))
    sleep 0.05
  done
  [ "$taken" -eq 1 ] && break
  kill "$wm" 2>/dev/null
  wait "$wm" 2>/dev/null
done
if [ "$taken" -ne 1 ]; then
  echo "with_window_manager: openbox did not take the display $DISPLAY:" >&2
  cat "$log" >&2
  rm -f "$log"
  exit 1
fi
# Tests that wait for a window's frame know that one will come.
TOLVAR_WINDOW_MANAGER=openbox "$@"
rc=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
rm -f "$log"
exit $rc
