#!/usr/bin/env bash
# The benchmarks' shared median, over a table of inputs (one a line) and what it must print.
set -uo pipefail
source "$1/bench/stats.sh"

failures=0
check() {
  local input=$1 expected=$2 got
  got=$(printf '%b' "$input" | median)
  if [[ $got != "$expected" ]]; then
    printf 'median of "%s": got "%s", expected "%s"\n' "$input" "$got" "$expected"
    failures=$((failures + 1))
  fi
}

check '7\n' 7
check '3\n1\n2\n' 2
check '100\n9\n10\n' 10          # by value, not as text
check '4\n1\n3\n2\n' 2           # even count: mean of the middle two, truncated
check '10\n20\n' 15
check '1.5\n0.5\n2.5\n' 1.5
check '5\n\n1\n\n3\n' 3          # blank lines are no figures
check '' ''
check '\n' ''

((failures == 0)) && echo "median: every case holds"
exit $((failures > 0))
