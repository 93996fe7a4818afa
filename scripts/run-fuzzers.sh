#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build at once, each for a bounded time on its own corpus.
# Usage: run-fuzzers.sh BUILD_DIR SECONDS
# Corpora grow in fuzz-corpus/<target>/ (not kept in git); fuzz/seeds/<target>/ starts them.
# Logs and any crashing input go to BUILD_DIR/fuzz-runs/. Exits non-zero when a target failed.
# fuzz/<target>.options, where there is one, holds further libFuzzer flags for that target, one
# a line (# starts a comment).
set -uo pipefail

build=${1:?usage: run-fuzzers.sh BUILD_DIR SECONDS}
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$build/fuzz-runs"
# Absolute, since a target may change its working directory (the receive writes files).
runs=$(cd "$build/fuzz-runs" && pwd)

targets=()
for binary in "$build"/fuzz/fuzz_*; do
  [[ -f $binary && -x $binary ]] && targets+=("$binary")
done
if ((${#targets[@]} == 0)); then
  echo "no fuzz targets in $build/fuzz (configure with -DCALCPORT_FUZZ=ON and clang)" >&2
  exit 1
fi

declare -A pids
for binary in "${targets[@]}"; do
  name=${binary##*/fuzz_}
  corpus="$root/fuzz-corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [[ -d $root/fuzz/seeds/$name ]] && seeds=("$root/fuzz/seeds/$name")
  options=()
  if [[ -f $root/fuzz/$name.options ]]; then
    while read -r option; do
      [[ -n $option ]] && options+=("$option")
    done < <(sed -e 's/#.*//' -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' "$root/fuzz/$name.options")
  fi
  "$binary" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
    "${options[@]}" -artifact_prefix="$runs/$name-" "$corpus" "${seeds[@]}" \
    >"$runs/$name.log" 2>&1 &
  pids[$name]=$!
done

failed=0
printf '%-16s %14s  %s\n' target executions result
for name in $(printf '%s\n' "${!pids[@]}" | sort); do
  if wait "${pids[$name]}"; then result=ok; else result="FAILED (see $runs/$name.log)"; failed=1; fi
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$runs/$name.log" | tail -n 1)
  printf '%-16s %14s  %s\n' "$name" "${executions:-?}" "$result"
done
exit $failed
