#!/usr/bin/env bash
# Start-up of the command line: wall time of `sealdrop-cli --version`, median of N runs,
# beside /bin/true (the cost of starting any process here) and, when it is built, the
# desktop program's `sealdrop --version`, which loads GTK and WebKit before it answers.
#   bash bench/cli/startup.sh [build-dir] [runs]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
source bench/stats.sh
build=${1:-build/default}
runs=${2:-21}
cli=$build/sealdrop-cli
[[ -x $cli ]] || { echo "build $cli first (cmake --build $build --target sealdrop-cli)" >&2; exit 1; }

# Median wall time in microseconds of `runs` runs of the command, after one warm-up run.
median_us() {
  local times=() start end
  "$@" >/dev/null
  for _ in $(seq "$runs"); do
    start=$EPOCHREALTIME
    "$@" >/dev/null
    end=$EPOCHREALTIME
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%d", (b - a) * 1000000 }')")
  done
  printf '%s\n' "${times[@]}" | median
}

report() { awk -v us="$2" -v what="$1" 'BEGIN { printf "%-26s %7.2f ms\n", what, us / 1000 }'; }

echo "== median of $runs runs (page cache warm)"
report "/bin/true" "$(median_us /bin/true)"
report "sealdrop-cli --version" "$(median_us "$cli" --version)"
if [[ -x $build/sealdrop ]]; then
  report "sealdrop --version" "$(median_us "$build/sealdrop" --version)"
fi
