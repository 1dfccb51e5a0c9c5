#!/usr/bin/env bash
# Time from process start to the page's first rendered frame, and the app's total PSS
# (UI process + WebKit processes), median of N runs under a private Xvfb.
#   bash bench/shell/startup.sh [build-dir] [runs]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
build=${1:-build/default}
runs=${2:-5}
probe="$build/bench/shell/startup_probe"
[[ -x $probe ]] || { echo "build $probe first (cmake --build $build --target startup_probe)" >&2; exit 1; }

display=
for n in $(seq 120 199); do
  [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] || { display=:$n; break; }
done
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X${display#:} ]] && break; sleep 0.1; done

times=() pss=()
for i in $(seq "$runs"); do
  out=$(mktemp)
  start=$(date +%s%N)
  DISPLAY=$display timeout 60 "$probe" >"$out"
  rendered=$(awk '/^first_render_ns/ {print $2}' "$out")
  kib=$(awk '/^pss_kib/ {print $2}' "$out")
  [[ -n ${VERBOSE:-} ]] && awk -v s="$start" '/_ns / {printf "  %-16s %6d ms\n", $1, ($2 - s) / 1000000}' "$out"
  rm -f "$out"
  ms=$(( (rendered - start) / 1000000 ))
  echo "run $i: first render ${ms} ms, total PSS $((kib / 1024)) MiB"
  times+=("$ms") pss+=("$kib")
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "median first render: $(median "${times[@]}") ms"
echo "median total PSS: $(( $(median "${pss[@]}") / 1024 )) MiB"
