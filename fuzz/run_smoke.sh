#!/usr/bin/env bash
# Builds the fuzz targets with clang in their own build directory and runs each for a bounded
# time over its seed corpus. Usage: fuzz/run_smoke.sh [SECONDS_PER_TARGET]  (default 20)
# PARLEYBOX_FUZZ_CMAKE_ARGS adds options to the build (CI builds the benchmarks there too), and
# PARLEYBOX_FUZZ_STEP=build or run does only that half (CI runs the targets beside its next build).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
step="${PARLEYBOX_FUZZ_STEP:-all}"
# Absolute, because some targets change their working directory.
build="${PARLEYBOX_FUZZ_BUILD:-build-fuzz}"
[[ "$build" = /* ]] || build="$PWD/$build"

# Line tables (-g1) are all that a finding's stack trace needs.
if [ "$step" != run ]; then
  # Quiet when it works; a failed configure or build shows what went wrong.
  mkdir -p "$build"
  if ! { CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
      -DPARLEYBOX_FUZZ=ON -DPARLEYBOX_TESTS=OFF ${PARLEYBOX_FUZZ_CMAKE_ARGS:-} &&
    cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"; } >"$build/build.log" 2>&1; then
    echo "fuzz: the build FAILED; see $build/build.log" >&2
    tail -n 60 "$build/build.log" >&2
    exit 1
  fi
fi
[ "$step" != build ] || exit 0

# One target on each core at a time: each is a single process.
run_target() {
  local src=$1 name binary work seeds=()
  name="$(basename "$src" .cpp)"
  binary="$build/fuzz/$name"
  [ -x "$binary" ] || { echo "fuzz: $name was not built" >&2; return 1; }
  # New inputs go to a scratch corpus, so the seeds in the tree stay as they are.
  work="$(mktemp -d)"
  [ -d "fuzz/corpus/$name" ] && seeds=("$PWD/fuzz/corpus/$name")
  echo "fuzz: $name for ${seconds}s"
  if ! "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/$name-" "$work" "${seeds[@]}" \
      >"$build/$name.log" 2>&1; then
    echo "fuzz: $name FAILED; see $build/$name.log and $build/$name-*" >&2
    tail -n 40 "$build/$name.log" >&2
    rm -rf "$work"
    return 1
  fi
  rm -rf "$work"
}

jobs="$(nproc 2>/dev/null || echo 2)"
status=0
running=0
for src in fuzz/*_fuzz.cpp; do
  run_target "$src" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit "$status"
