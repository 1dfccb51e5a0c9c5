# What the job benchmarks share: the runner and a scratch folder, the password and its AES
# key for openssl, the clock, the figures, the two floors and the runner's timed calls.
# Sourced, not run, once `build` names the build to time.

password="a password of 16+ bytes, AES-256"
key_hex=$(printf '%s' "${password:0:32}" | od -An -tx1 | tr -d ' \n')
iv_hex=000102030405060708090a0b0c0d0e0f

now_ms() { echo $(($(date +%s%N) / 1000000)); }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# Milliseconds per file, with $3 decimals (3 by default).
per_file() { awk -v t="$1" -v n="$2" -v d="${3:-3}" 'BEGIN { printf "%.*f", d, t / n }'; }
source "$(dirname "${BASH_SOURCE[0]}")/../stats.sh"

# The disk's floor: copying file $1 to $1.dd with an fsync; prints its time in ms.
dd_floor_ms() {
  local start elapsed
  start=$(now_ms)
  dd if="$1" of="$1.dd" bs=1M conv=fsync status=none
  elapsed=$(($(now_ms) - start))
  rm -f "$1.dd"
  sync
  echo "$elapsed"
}

# The crypto floor: the same cipher on one core over file $1, to /dev/null; prints ms.
crypto_floor_ms() {
  local start
  start=$(now_ms)
  openssl enc -aes-256-cbc -bufsize 1048576 -K "$key_hex" -iv "$iv_hex" -in "$1" -out /dev/null
  echo $(($(now_ms) - start))
}

# Fails the benchmark unless the last answer in file $1 contains $2; $3 names the source.
check_answer() {
  if ! tail -n 1 "$1" | grep -q -- "$2"; then
    echo "unexpected answer${3:+ from $3}:" >&2
    tail -n 1 "$1" | cut -c1-400 >&2
    exit 1
  fi
}

# Finds the runner of $build (sets ipc) and makes the scratch folder $work, named after $1,
# removed on exit.
start_bench() {
  ipc=$build/tools/sealdrop-ipc
  [[ -x $ipc ]] || { echo "no runner at $ipc: build the sealdrop-ipc target first" >&2; exit 1; }
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1-XXXXXX")
  trap 'rm -rf "$work"' EXIT
}

# Runs one call through the runner; sets elapsed_ms and peak_kib, checks the answer.
run_ipc() {
  local request=$1 expect=$2 start end
  start=$(now_ms)
  /usr/bin/time -v -o "$work/time.txt" "$ipc" <<<"$request" >"$work/answer.jsonl"
  end=$(now_ms)
  elapsed_ms=$((end - start))
  peak_kib=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
  check_answer "$work/answer.jsonl" "$expect"
}
