# What the job benchmarks share: the password and its AES key for openssl, the clock, the
# figures, the two floors and the check of a runner's answer. Sourced, not run.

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
