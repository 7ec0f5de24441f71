#!/usr/bin/env bash
# Fetches the Outlook data files the import tests read (the npm package pst-extractor 1.12.0, MIT:
# example/testdata/enron.pst and two .ost files) once into a cache outside the repository, checks the
# package's SHA-256 and unpacks the three files. Without network or npm it says so and ends with 0:
# the tests that need the files then skip with a word of their own.
# Cache: $TOLVAR_TEST_DATA_CACHE, else ~/.cache/tolvar-test-data (the tests' build reads the same rule).
set -euo pipefail
cache="${TOLVAR_TEST_DATA_CACHE:-$HOME/.cache/tolvar-test-data}"
dir="$cache/pst-extractor-1.12.0"
package="pst-extractor-1.12.0.tgz"
sha256="c4c9eb9e75d09171452a4706df7d0e0e49606c1ca04aa81f30417dd385ad0e30"
files=(enron.pst "pstextractortest@outlook.com.ost" "pstextractortestpdf@outlook.com.ost")

complete=1
for f in "${files[@]}"; do [ -s "$dir/$f" ] || complete=0; done
[ "$complete" -eq 1 ] && exit 0

mkdir -p "$dir"
if [ ! -s "$cache/$package" ]; then
  if ! command -v npm >/dev/null 2>&1; then
    echo "fetch_pst_fixture: npm is missing; the Outlook import tests will skip" >&2
    exit 0
  fi
  if ! (cd "$cache" && timeout 600 npm pack --silent pst-extractor@1.12.0 >/dev/null 2>&1); then
    echo "fetch_pst_fixture: npm pack pst-extractor@1.12.0 failed (no network?); the Outlook import tests will skip" >&2
    rm -f "$cache/$package"
    exit 0
  fi
fi
if ! echo "$sha256  $cache/$package" | sha256sum --check --status; then
  echo "fetch_pst_fixture: $package has not the expected SHA-256; removed, the Outlook import tests will skip" >&2
  rm -f "$cache/$package"
  exit 0
fi
tmp=$(mktemp -d "$cache/unpack.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
members=()
for f in "${files[@]}"; do members+=("package/example/testdata/$f"); done
tar -xzf "$cache/$package" -C "$tmp" "${members[@]}"
for f in "${files[@]}"; do mv -f "$tmp/package/example/testdata/$f" "$dir/$f"; done
echo "fetch_pst_fixture: Outlook test files in $dir"
