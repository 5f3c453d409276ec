#!/usr/bin/env bash
# Builds the fuzz targets with clang in their own build directory and runs each for a bounded
# time over its seed corpus. Usage: fuzz/run_smoke.sh [SECONDS_PER_TARGET]  (default 20)
# PARLEYBOX_FUZZ_CMAKE_ARGS adds options to the build (CI builds the benchmarks there too).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
# Absolute, because some targets change their working directory.
build="$PWD/${PARLEYBOX_FUZZ_BUILD:-build-fuzz}"

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPARLEYBOX_FUZZ=ON -DPARLEYBOX_TESTS=OFF ${PARLEYBOX_FUZZ_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" >/dev/null

status=0
for src in fuzz/*_fuzz.cpp; do
  name="$(basename "$src" .cpp)"
  binary="$build/fuzz/$name"
  [ -x "$binary" ] || { echo "fuzz: $name was not built" >&2; status=1; continue; }
  # New inputs go to a scratch corpus, so the seeds in the tree stay as they are.
  work="$(mktemp -d)"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("$PWD/fuzz/corpus/$name")
  echo "fuzz: $name for ${seconds}s"
  if ! "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/$name-" "$work" "${seeds[@]}" \
      >"$build/$name.log" 2>&1; then
    echo "fuzz: $name FAILED; see $build/$name.log and $build/$name-*" >&2
    tail -n 40 "$build/$name.log" >&2
    status=1
  fi
  rm -rf "$work"
done
exit "$status"
