#!/usr/bin/env bash
# Sets up, builds and runs every test: the whole suite in build/, then the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ (built while the first pass runs).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The Outlook data files of the import tests, cached outside the repository; without network the
# tests that need them skip with a word of their own.
bash tests/store/fetch_pst_fixture.sh || echo "test: the Outlook test files could not be fetched" >&2
jobs=$(nproc)
# A busy machine (CI beside other jobs) raises every ceiling of the tests by one factor (default 1).
timeout=$(awk -v f="${TOLVAR_TEST_TIMEOUT_FACTOR:-1}" 'BEGIN { if (f + 0 < 1) f = 1; printf "%d", 600 * f + 0.5 }')
# build/ as run.sh configures it (scripts/configure.sh): after run.sh only the tests are compiled here.
bash scripts/configure.sh
cmake --build build --parallel "$jobs"
status=0
# The server tests' servers listen on the standard mail ports of loopback addresses, and the full-disk tests
# mount a small tmpfs. Root does both as it is; an ordinary user runs the tests in a private network and
# mount table of their own (tests/servers/private-net.sh), or, where the system refuses it, without the
# server tests (and the full-disk tests skip, saying why).
ctest=(ctest --output-on-failure --parallel "$jobs" --timeout "$timeout")
private=()
left_out=
if [ "$(id -u)" -ne 0 ]; then
  if why=$(bash tests/servers/private-net.sh true 2>&1); then
    private=(bash "$PWD/tests/servers/private-net.sh")
  else
    skipped=$(cd build && ctest -N -L servers | sed -n 's/^Total Tests: //p') || true
    echo "test: the ${skipped:+$skipped }server tests are skipped: ${why}" >&2
    left_out="${skipped:+$skipped }server tests left out: ${why}"
    ctest+=(-LE servers)
  fi
fi
# Each pass's verdict per test, for the summary at the end.
rm -f build/ctest-junit.xml build-asan/ctest-junit.xml

# The sanitizer build without optimisation: an instrumented unit compiled at -O0 took a third less CPU time
# than at -O1 (the instrumentation is most of the optimiser's work), the unit tests ran no slower (their
# time is mostly the sanitizers' start), and no access is optimised away from the checks.
# Its programs are linked at fixed addresses (-no-pie): the sanitizers' data of a position-independent test
# program holds millions of addresses the loader fixes at every start, and each test is a start (3.5 million
# in t_shell_test: a start that runs no test took 0.21 s, at a fixed address 0.11 s).
link=(-DCMAKE_EXE_LINKER_FLAGS=-no-pie)
if command -v mold >/dev/null 2>&1; then
  link=("-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=mold -no-pie" -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=mold)
fi
cmake -S . -B build-asan -G Ninja -DTOLVAR_SANITIZE=address -DTOLVAR_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "${link[@]}" -DTOLVAR_UNITY=ON -DTOLVAR_PCH=ON \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O0 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O0 -DNDEBUG" >/dev/null
# It is built at the lowest priority while the first pass runs: those tests mostly wait for servers,
# processes and windows and leave much of the CPU idle; at nice 19 the build takes what they leave and
# yields to them at once. Its output follows the pass's.
asan_log=build-asan/build.log
nice -n 19 cmake --build build-asan --parallel "$jobs" --target unit_tests >"$asan_log" 2>&1 &
asan_build=$!
(cd build && "${private[@]}" "${ctest[@]}" --output-junit "$PWD/ctest-junit.xml") || status=1
asan_built=1
wait "$asan_build" || asan_built=0
cat "$asan_log"
if [ "$asan_built" -eq 1 ]; then
  (cd build-asan && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
     "${private[@]}" ctest --output-on-failure --parallel "$jobs" -L '^unit$' --timeout "$timeout" \
     --output-junit "$PWD/ctest-junit.xml") || status=1
else
  echo "test: the sanitizer build failed (above); its tests did not run" >&2
  status=1
fi
# The last line: how many tests passed, failed and skipped, and why they skipped. Each test's own limit is
# half of ctest's (tests/CMakeLists.txt); a test past half of its own is named as well.
python3 scripts/test_summary.py --limit "$((timeout / 2))" ${left_out:+--left-out "$left_out"} \
  tests=build/ctest-junit.xml sanitizers=build-asan/ctest-junit.xml || status=1
exit $status
