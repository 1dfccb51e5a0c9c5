#!/usr/bin/env bash
# Times whole folders through sealdrop-ipc (recursive batches) against flat batches and dd.
#
#   bench/jobs/bench_folders.sh [build-dir] [tree-files] [big-MiB] [scan-files]
#
# build-dir is a build that a preset made (build/default by default; `cmake --build --preset
# default --target sealdrop-ipc` makes what this needs).
#   - a tree of tree-files (10,000 by default) files of 4 KiB in 100 folders, encrypted as one
#     recursive batch, scan included, against a flat batch of 1,000 such files: ms per file;
#   - a tree of big-MiB (1024 by default) of random bytes in 100 files, encrypted recursively,
#     against dd writing the same bytes (bs=1M, fsync);
#   - a tree of scan-files (100,000 by default) small files in 100 folders: folder_summary's
#     walk (the scan of a batch, with a stat per file) warm, and a recursive batch over it with
#     the runner's peak memory (/usr/bin/time -v).
# Needs about 2.5 times big-MiB of free space in $TMPDIR (or /tmp).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build/default}
tree_files=${2:-10000}
big_mib=${3:-1024}
scan_files=${4:-100000}
source "$root/bench/jobs/common.sh"
start_bench sealdrop-bench-folders

# Fills folder $1 with $2 files of $3 bytes of random data, in 100 subfolders.
make_tree() {
  local folder=$1 files=$2 size=$3 per=$(($2 / 100)) i
  for ((i = 0; i < 100; i++)); do
    mkdir -p "$folder/d$i"
    head -c $((per * size)) /dev/urandom | split -b "$size" -d -a 6 - "$folder/d$i/f"
  done
}

recursive_encrypt() {  # $1 the selected folder, $2 the output folder, $3 the files expected
  mkdir -p "$2"
  run_ipc "{\"id\":1,\"cmd\":\"batch_encrypt_files\",\"args\":{\"inputPaths\":[\"$1\"],\"outputDir\":\"$2\",\"key\":\"$password\",\"recursive\":true}}" "\"success_count\":$3"
}

echo "== flat batch: 1000 files of 4 KiB"
mkdir -p "$work/flat" "$work/flat-enc"
head -c $((1000 * 4096)) /dev/urandom | split -b 4096 -d -a 5 - "$work/flat/f"
paths=$(printf '"%s",' "$work"/flat/f* | sed 's/,$//')
sync
run_ipc "{\"id\":1,\"cmd\":\"batch_encrypt_files\",\"args\":{\"inputPaths\":[$paths],\"outputDir\":\"$work/flat-enc\",\"key\":\"$password\"}}" '"success_count":1000'
flat_ms=$elapsed_ms
rm -rf "$work/flat" "$work/flat-enc"

echo "== tree: $tree_files files of 4 KiB in 100 folders"
make_tree "$work/tree" "$tree_files" 4096
sync
recursive_encrypt "$work/tree" "$work/tree-enc" "$tree_files"
tree_ms=$elapsed_ms
rm -rf "$work/tree" "$work/tree-enc"

echo "== big tree: $big_mib MiB in 100 files"
mkdir -p "$work/big"
for ((i = 0; i < 100; i++)); do
  head -c $(((big_mib << 20) / 100)) /dev/urandom >"$work/big/f$i"
done
cat "$work"/big/f* >"$work/all.bin"
sync
dd_ms=$(dd_floor_ms "$work/all.bin")
rm -f "$work/all.bin"
sync
recursive_encrypt "$work/big" "$work/big-enc" 100
sync
big_ms=$elapsed_ms
rm -rf "$work/big" "$work/big-enc"

echo "== scan: $scan_files small files in 100 folders"
mkdir -p "$work/many"
for ((i = 0; i < 100; i++)); do
  mkdir -p "$work/many/d$i"
  (cd "$work/many/d$i" && seq -f "f%06g" 1 $((scan_files / 100)) | xargs touch)
  for f in "$work/many/d$i"/f00000[1-9]; do printf 'x' >"$f"; done
done
sync
run_ipc "{\"id\":1,\"cmd\":\"folder_summary\",\"args\":{\"path\":\"$work/many\"}}" "\"files\":$scan_files"
run_ipc "{\"id\":1,\"cmd\":\"folder_summary\",\"args\":{\"path\":\"$work/many\"}}" "\"files\":$scan_files"
scan_ms=$elapsed_ms scan_peak=$peak_kib
recursive_encrypt "$work/many" "$work/many-enc" "$scan_files"
many_ms=$elapsed_ms many_peak=$peak_kib

cat <<EOF
flat 1000 x 4 KiB                 $flat_ms ms   $(per_file "$flat_ms" 1000) ms per file
tree $tree_files x 4 KiB, 100 folders  $tree_ms ms   $(per_file "$tree_ms" "$tree_files") ms per file   ratio $(ratio "$(per_file "$tree_ms" "$tree_files")" "$(per_file "$flat_ms" 1000)")
dd $big_mib MiB (fsync)            $dd_ms ms
tree $big_mib MiB in 100 files      $big_ms ms   ratio to dd $(ratio "$big_ms" "$dd_ms")
walk of $scan_files files (warm)     $scan_ms ms (runner start included)   peak $((scan_peak / 1024)) MiB
encrypt $scan_files small files     $many_ms ms   peak $((many_peak / 1024)) MiB
EOF
