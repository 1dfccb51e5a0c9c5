#!/usr/bin/env bash
# Times two builds of the file jobs against each other in one run, alternating, so that a
# busy or drifting machine weighs on both alike.
#
#   bench/jobs/compare.sh BEFORE_BUILD AFTER_BUILD [runs] [size-MiB] [small-files]
#
# Each build dir must hold tools/sealdrop-ipc. Every round times, for each build (their
# order swapped from round to round), through the runner:
#   batch_encrypt_files of one file of size-MiB random bytes (1024 by default), then
#   batch_decrypt_files of its output, and
#   batch_encrypt_files / batch_decrypt_files of small-files (1000 by default) files of 4 KiB;
# and once per round the floors: dd bs=1M conv=fsync of the big file, and
# openssl enc -aes-256-cbc -bufsize 1048576 of it to /dev/null (one core's cipher).
# Prints the median of each over `runs` rounds (5 by default), and the ratios the goals use.
# Needs about three times size-MiB of free space in $TMPDIR (or /tmp).
set -euo pipefail

[[ $# -ge 2 ]] || { sed -n '2,16p' "$0" >&2; exit 2; }
before=$1
after=$2
runs=${3:-5}
size_mib=${4:-1024}
small_files=${5:-1000}
for build in "$before" "$after"; do
  [[ -x $build/tools/sealdrop-ipc ]] || { echo "no runner in $build/tools" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/sealdrop-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# Runs one call through the runner of build $1; prints its time in ms, checks the answer.
timed_call() {
  local build=$1 request=$2 expect=$3 start elapsed
  start=$(now_ms)
  "$build/tools/sealdrop-ipc" <<<"$request" >"$work/answer.jsonl"
  elapsed=$(($(now_ms) - start))
  check_answer "$work/answer.jsonl" "$expect" "$build"
  echo "$elapsed"
}

echo "== input: $size_mib MiB and $small_files x 4 KiB of random bytes in $work" >&2
mkdir -p "$work/small" "$work/out" "$work/back"
head -c "$((size_mib << 20))" /dev/urandom >"$work/big.bin"
head -c $((small_files * 4096)) /dev/urandom | split -b 4096 -d -a 5 - "$work/small/f"
small_paths=$(printf '"%s",' "$work"/small/f* | sed 's/,$//')
sync

# One build's four jobs; appends each time to $work/<label>.<job>.
run_build() {
  local label=$1 build=$2 ms enc_paths
  ms=$(timed_call "$build" "{\"id\":1,\"cmd\":\"batch_encrypt_files\",\"args\":{\"inputPaths\":[\"$work/big.bin\"],\"outputDir\":\"$work/out\",\"key\":\"$password\"}}" '"success_count":1')
  echo "$ms" >>"$work/$label.encrypt"
  sync
  ms=$(timed_call "$build" "{\"id\":2,\"cmd\":\"batch_decrypt_files\",\"args\":{\"inputPaths\":[\"$work/out/big.enc\"],\"outputDir\":\"$work/back\",\"key\":\"$password\"}}" '"success_count":1')
  echo "$ms" >>"$work/$label.decrypt"
  if [[ ! -e $work/checked.$label ]]; then
    cmp "$work/big.bin" "$work/back/big.bin" || { echo "$label: round trip differs" >&2; exit 1; }
    touch "$work/checked.$label"
  fi
  rm -f "$work"/out/* "$work"/back/*
  sync
  ms=$(timed_call "$build" "{\"id\":3,\"cmd\":\"batch_encrypt_files\",\"args\":{\"inputPaths\":[$small_paths],\"outputDir\":\"$work/out\",\"key\":\"$password\"}}" "\"success_count\":$small_files")
  echo "$ms" >>"$work/$label.small_encrypt"
  enc_paths=$(printf '"%s",' "$work"/out/f* | sed 's/,$//')
  ms=$(timed_call "$build" "{\"id\":4,\"cmd\":\"batch_decrypt_files\",\"args\":{\"inputPaths\":[$enc_paths],\"outputDir\":\"$work/back\",\"key\":\"$password\"}}" "\"success_count\":$small_files")
  echo "$ms" >>"$work/$label.small_decrypt"
  rm -f "$work"/out/* "$work"/back/*
  sync
}

for round in $(seq 1 "$runs"); do
  dd_floor_ms "$work/big.bin" >>"$work/dd"
  crypto_floor_ms "$work/big.bin" >>"$work/floor"
  if ((round % 2)); then
    run_build before "$before"
    run_build after "$after"
  else
    run_build after "$after"
    run_build before "$before"
  fi
  echo "round $round of $runs done (load: $(cut -d' ' -f1-3 /proc/loadavg))" >&2
done

dd_ms=$(median <"$work/dd")
floor_ms=$(median <"$work/floor")
limit_ms=$((dd_ms > floor_ms ? dd_ms : floor_ms))
cat <<REPORT

== medians of $runs alternating rounds ($size_mib MiB; $small_files x 4 KiB)
dd bs=1M conv=fsync          $dd_ms ms
openssl enc to /dev/null     $floor_ms ms   (crypto floor)
REPORT
for label in before after; do
  enc=$(median <"$work/$label.encrypt")
  dec=$(median <"$work/$label.decrypt")
  small_enc=$(median <"$work/$label.small_encrypt")
  small_dec=$(median <"$work/$label.small_decrypt")
  build=$before
  [[ $label == after ]] && build=$after
  cat <<REPORT
$label ($build)
  encrypt                    $enc ms   $(ratio "$enc" "$limit_ms")x max(dd, floor)
  decrypt                    $dec ms   $(ratio "$dec" "$dd_ms")x dd
  $small_files x 4 KiB encrypt       $small_enc ms   $(per_file "$small_enc" "$small_files") ms per file
  $small_files x 4 KiB decrypt       $small_dec ms   $(per_file "$small_dec" "$small_files") ms per file
REPORT
done
echo "goals: encrypt <= 1.15x max(dd, crypto floor), decrypt <= 1.15x dd"
