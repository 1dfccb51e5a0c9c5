#!/usr/bin/env bash
# Times the file jobs through sealdrop-ipc and sealdrop-cli against the disk's floor and
# openssl.
#
#   bench/jobs/bench_jobs.sh [build-dir] [size-MiB] [small-files] [strong-files]
#
# build-dir is a build that a preset made (build/default by default; `cmake --build --preset
# default --target sealdrop-ipc sealdrop-cli` makes what this needs).
# On one file of size-MiB random bytes (1024 by default):
#   dd bs=1M conv=fsync             copying the file to disk: the disk's floor
#   openssl enc -aes-256-cbc        the same cipher on one core, to /dev/null: the crypto floor
#   openssl enc -aes-256-cbc; sync  the same cipher, file to file
#   batch_encrypt_files             through sealdrop-ipc, then
#   batch_decrypt_files             of its output, both for the compatible
#                                   container and then the strong one
#   sealdrop-cli encrypt, decrypt   the compatible jobs through the command line
# with the runner's and the command line's peak memory (/usr/bin/time -v), the time to
# refuse a wrong password on the big containers, the time per file of a batch of
# small-files (1000 by default) files of 4 KiB, and of strong-files (10 by default) such
# files in the strong container, where the per-file key derivation dominates.
# Needs about five times size-MiB of free space in $TMPDIR (or /tmp).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build/default}
size_mib=${2:-1024}
small_files=${3:-1000}
strong_files=${4:-10}
cli=$build/sealdrop-cli
[[ -x $cli ]] || { echo "no command line at $cli: build the sealdrop-cli target first" >&2; exit 1; }

source "$root/bench/jobs/common.sh"
start_bench sealdrop-bench

mkdir -p "$work/enc" "$work/dec" "$work/small" "$work/small-enc" "$work/strong-enc" \
  "$work/strong-dec" "$work/strong-small-enc"

echo "== input: $size_mib MiB of random bytes in $work"
head -c "$((size_mib << 20))" /dev/urandom >"$work/big.bin"
sync

dd_ms=$(dd_floor_ms "$work/big.bin")
floor_ms=$(crypto_floor_ms "$work/big.bin")

start=$(now_ms)
openssl enc -aes-256-cbc -K "$key_hex" -iv "$iv_hex" -in "$work/big.bin" -out "$work/openssl.enc"
sync
openssl_ms=$(($(now_ms) - start))
rm -f "$work/openssl.enc"
sync

run_ipc "{\"id\":1,\"cmd\":\"batch_encrypt_files\",\"args\":{\"inputPaths\":[\"$work/big.bin\"],\"outputDir\":\"$work/enc\",\"key\":\"$password\"}}" '"success_count":1'
encrypt_ms=$elapsed_ms encrypt_peak=$peak_kib
sync

run_ipc "{\"id\":2,\"cmd\":\"batch_decrypt_files\",\"args\":{\"inputPaths\":[\"$work/enc/big.enc\"],\"outputDir\":\"$work/dec\",\"key\":\"$password\"}}" '"success_count":1'
decrypt_ms=$elapsed_ms decrypt_peak=$peak_kib
cmp "$work/big.bin" "$work/dec/big.bin" || { echo "round trip differs" >&2; exit 1; }
rm -f "$work/dec/big.bin"

# Runs sealdrop-cli with the password on descriptor 3; sets elapsed_ms and peak_kib, checks
# that its one result line is a success.
run_cli() {
  local start end
  start=$(now_ms)
  /usr/bin/time -v -o "$work/time.txt" "$cli" "$@" -q --password-fd 3 3<<<"$password" >"$work/cli.txt"
  end=$(now_ms)
  elapsed_ms=$((end - start))
  peak_kib=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
  if ! grep -q '^ok  ' "$work/cli.txt"; then
    echo "unexpected result:" >&2
    cut -c1-400 "$work/cli.txt" >&2
    exit 1
  fi
}

mkdir -p "$work/cli-enc"
run_cli encrypt -o "$work/cli-enc" "$work/big.bin"
cli_encrypt_ms=$elapsed_ms cli_encrypt_peak=$peak_kib
sync

run_cli decrypt -o "$work/dec" "$work/cli-enc/big.enc"
cli_decrypt_ms=$elapsed_ms cli_decrypt_peak=$peak_kib
cmp "$work/big.bin" "$work/dec/big.bin" || { echo "command line round trip differs" >&2; exit 1; }
rm -rf "$work/dec/big.bin" "$work/cli-enc"
sync

run_ipc "{\"id\":11,\"cmd\":\"batch_encrypt_files\",\"args\":{\"inputPaths\":[\"$work/big.bin\"],\"outputDir\":\"$work/strong-enc\",\"key\":\"$password\",\"format\":\"strong\"}}" '"success_count":1'
strong_encrypt_ms=$elapsed_ms strong_encrypt_peak=$peak_kib
sync

run_ipc "{\"id\":12,\"cmd\":\"batch_decrypt_files\",\"args\":{\"inputPaths\":[\"$work/strong-enc/big.enc\"],\"outputDir\":\"$work/strong-dec\",\"key\":\"$password\"}}" '"success_count":1'
strong_decrypt_ms=$elapsed_ms strong_decrypt_peak=$peak_kib
cmp "$work/big.bin" "$work/strong-dec/big.bin" || { echo "strong round trip differs" >&2; exit 1; }
rm -f "$work/strong-dec/big.bin"

# The strong container refuses a wrong password once its key is derived.
run_ipc "{\"id\":13,\"cmd\":\"decrypt_file\",\"args\":{\"inputPath\":\"$work/strong-enc/big.enc\",\"outputPath\":\"$work/strong-dec/wrong\",\"key\":\"wrong password\"}}" '密码错误或文件头已损坏'
strong_wrong_ms=$elapsed_ms

# Wrong password: the answer's delay inside a running runner (its start-up
# left out), five times. A wrong key passes the padding check by chance once
# in 256; such a password is skipped.
coproc IPC { "$ipc"; }
ipc_pid=$IPC_PID  # bash unsets IPC_PID as soon as the coprocess ends
echo '{"id":0,"cmd":"aes_encrypt","args":{"data":[],"key":""}}' >&"${IPC[1]}"
read -r line <&"${IPC[0]}"
wrong_times=()
for attempt in $(seq 1 20); do
  start=$EPOCHREALTIME
  echo "{\"id\":3,\"cmd\":\"decrypt_file\",\"args\":{\"inputPath\":\"$work/enc/big.enc\",\"outputPath\":\"$work/dec/wrong\",\"key\":\"wrong password $attempt\"}}" >&"${IPC[1]}"
  read -r line <&"${IPC[0]}"
  end=$EPOCHREALTIME
  [[ $line == *密钥错误或数据损坏* ]] || continue
  wrong_times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", (b - a) * 1000 }')")
  ((${#wrong_times[@]} < 5)) || break
done
exec {IPC[1]}>&-
wait "$ipc_pid"
((${#wrong_times[@]} == 5)) || { echo "wrong password not refused: $line" >&2; exit 1; }
wrong_ms=$(printf '%s\n' "${wrong_times[@]}" | sort -n | paste -sd' ')
rm -f "$work"/dec/wrong.*

echo "== small files: $small_files of 4 KiB"
head -c $((small_files * 4096)) /dev/urandom | split -b 4096 -d -a 5 - "$work/small/f"
paths=$(printf '"%s",' "$work"/small/f* | sed 's/,$//')
sync
run_ipc "{\"id\":4,\"cmd\":\"batch_encrypt_files\",\"args\":{\"inputPaths\":[$paths],\"outputDir\":\"$work/small-enc\",\"key\":\"$password\"}}" "\"success_count\":$small_files"
small_encrypt_ms=$elapsed_ms
enc_paths=$(printf '"%s",' "$work"/small-enc/f* | sed 's/,$//')
run_ipc "{\"id\":5,\"cmd\":\"batch_decrypt_files\",\"args\":{\"inputPaths\":[$enc_paths],\"outputDir\":\"$work/dec\",\"key\":\"$password\"}}" "\"success_count\":$small_files"
small_decrypt_ms=$elapsed_ms

echo "== strong small files: $strong_files of 4 KiB"
strong_paths=$(printf '"%s",' $(ls "$work"/small/f* | head -n "$strong_files") | sed 's/,$//')
run_ipc "{\"id\":14,\"cmd\":\"batch_encrypt_files\",\"args\":{\"inputPaths\":[$strong_paths],\"outputDir\":\"$work/strong-small-enc\",\"key\":\"$password\",\"format\":\"strong\"}}" "\"success_count\":$strong_files"
strong_small_ms=$elapsed_ms strong_small_peak=$peak_kib
stages=$(grep -c '"encrypt-stage"' "$work/answer.jsonl")
((stages == 2 * strong_files)) || { echo "expected $((2 * strong_files)) stage events, saw $stages" >&2; exit 1; }

cat <<REPORT

== results ($size_mib MiB; page cache warm for every reader)
dd bs=1M conv=fsync              $dd_ms ms
openssl enc to /dev/null         $floor_ms ms   (crypto floor)
openssl enc -aes-256-cbc + sync  $openssl_ms ms
batch_encrypt_files              $encrypt_ms ms   $(ratio "$encrypt_ms" "$dd_ms")x dd   $(ratio "$encrypt_ms" "$openssl_ms")x openssl   peak $((encrypt_peak / 1024)) MiB
batch_decrypt_files              $decrypt_ms ms   $(ratio "$decrypt_ms" "$dd_ms")x dd   $(ratio "$decrypt_ms" "$openssl_ms")x openssl   peak $((decrypt_peak / 1024)) MiB
sealdrop-cli encrypt             $cli_encrypt_ms ms   $(ratio "$cli_encrypt_ms" "$dd_ms")x dd   $(ratio "$cli_encrypt_ms" "$encrypt_ms")x runner   peak $((cli_encrypt_peak / 1024)) MiB
sealdrop-cli decrypt             $cli_decrypt_ms ms   $(ratio "$cli_decrypt_ms" "$dd_ms")x dd   $(ratio "$cli_decrypt_ms" "$decrypt_ms")x runner   peak $((cli_decrypt_peak / 1024)) MiB
wrong password on the container  $wrong_ms ms (call to answer, 5 runs)
strong batch_encrypt_files       $strong_encrypt_ms ms   $(ratio "$strong_encrypt_ms" "$encrypt_ms")x compatible   peak $((strong_encrypt_peak / 1024)) MiB
strong batch_decrypt_files       $strong_decrypt_ms ms   $(ratio "$strong_decrypt_ms" "$decrypt_ms")x compatible   peak $((strong_decrypt_peak / 1024)) MiB
strong wrong password            $strong_wrong_ms ms (runner start to answer: one key derivation)
$small_files x 4 KiB encrypt          $small_encrypt_ms ms   $(per_file "$small_encrypt_ms" "$small_files") ms per file
$small_files x 4 KiB decrypt          $small_decrypt_ms ms   $(per_file "$small_decrypt_ms" "$small_files") ms per file
$strong_files x 4 KiB strong encrypt   $strong_small_ms ms   $(per_file "$strong_small_ms" "$strong_files" 1) ms per file (one key derivation each)   peak $((strong_small_peak / 1024)) MiB
encrypt / max(dd, crypto floor)  $(ratio "$encrypt_ms" "$((dd_ms > floor_ms ? dd_ms : floor_ms))")
decrypt / dd                     $(ratio "$decrypt_ms" "$dd_ms")
goals: encrypt <= 1.15x max(dd, crypto floor), decrypt <= 1.15x dd, each < openssl;
       peak < 64 MiB; wrong password < 50 ms;
       the command line within noise of the runner
       strong jobs <= 1.1x compatible; peak of a derivation <= 256 MiB
REPORT
