#!/bin/sh
# Runs a command on an X display of its own: with_xvfb.sh WIDTHxHEIGHT command [args...]. Xvfb picks a
# free display itself (-displayfd), so that many tests starting at once never race for one number, as
# xvfb-run -a can. The command's exit status is the script's.
set -u
screen=$1
shift
dir=$(mktemp -d "${TMPDIR:-/tmp}/xvfb.XXXXXX") || exit 1
mkfifo "$dir/display" || exit 1
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$dir/display" >"$dir/log" 2>&1 &
server=$!
# Xvfb writes the display's number once it takes connections; one that dies first closes the pipe.
if ! read -r number <"$dir/display"; then
  echo "with_xvfb: Xvfb did not start:" >&2
  cat "$dir/log" >&2
  rm -rf "$dir"
  exit 1
fi
DISPLAY=":$number" "$@"
rc=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$dir"
exit $rc
