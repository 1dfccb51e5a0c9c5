#!/usr/bin/env bash
# Large selections and large result lists in the real window.
#
#   bash bench/shell/large_lists.sh [build-dir] [selection-entries] [result-files] [parts]
#
# build-dir is a build that a preset made (build/default by default); this builds what it
# needs there (sealdrop, large_lists_probe). The defaults are 20,000 entries and 100,000 files;
# parts, any of "launch open results" (all by default).
#
# Method: large_lists_probe runs the app in its own process under the end-to-end harness (its
# own Xvfb, no window manager, the real shell, page and services, its own web data), polls the
# page, and reads the web process from /proc. "Shown" means the list holds every entry (its
# `data-rows`) and the page has painted two frames since.
# - Launch: the app started with the entries as its command line's paths (20,000 files; then
#   10,000 folders of two files each and 10,000 files). Times from the start of the app: the
#   page's first screen, the selection; "after page" is the difference.
# - Open: a running window (holding the program's name in a private session bus), handed
#   the same two sets by later launches of the real program. Times from the later launch's
#   start to the selection shown, and when the later launch ended (it ends once it has sent
#   its paths on the bus, before the window has taken them). Then two real clicks (X test extension) on the
#   strong-container switch, each timed until the switch shows its new state: with folders,
#   they land while the page is still asking for the folders' summaries, which the last
#   folder's row showing its count later proves. The frames the page drew meanwhile
#   (requestAnimationFrame intervals, recorded in the page from just before the launch).
# - Results: a tree of result-files files of 64 bytes in 100 folders, chosen with the
#   folder button, encrypted from the page as a user does. Once the result list shows every
#   row and 3 s have passed: the memory of the host (this process, the app's own shell and
#   services; the program's wipe-on-free operator delete is not linked in) and of the web
#   process (WebKitWebProcess), PSS, RSS and peak RSS; "host_trimmed" is the host again after
#   malloc_trim, so what only the allocator still holds shows apart. Then real wheel turns over the result list
#   (200 notches down, one every 16 ms, then 100 up, one every 4 ms) with the frame intervals
#   recorded in the page meanwhile (and where the frames over 50 ms came among them); the web
#   process right after, and again 10 s later ("web_settled"), once the engine has had time
#   to collect what the scrolling left.
# Goals: a selection shown within 1 s of its launch, a click answered meanwhile; host under
# 200 MiB, web process under 500 MiB; no frame over 50 ms while scrolling.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

build=${1:-build/default}
entries=${2:-20000}
result_files=${3:-100000}
parts=${4:-launch open results}
cmake --build "$build" --target sealdrop large_lists_probe sealdrop_web_extension >/dev/null
probe=$build/bench/shell/lists/large_lists_probe
program=$(realpath "$build/sealdrop")

work=$(mktemp -d "${TMPDIR:-/tmp}/sealdrop-large-lists-XXXXXX")
trap 'rm -rf "$work"' EXIT
# The web engine's data and caches in a place of the bench's own, fresh for every run.
fresh_home() {
  rm -rf "$work/home"
  export XDG_DATA_HOME=$work/home/data XDG_CACHE_HOME=$work/home/cache
  export XDG_CONFIG_HOME=$work/home/config
}
# The window speaks Chinese, as the users it was made for see it.
export LANG=C.UTF-8
unset LANGUAGE LC_ALL LC_MESSAGES

echo "making the fixtures in $work"
# `entries` files of 16 bytes; half as many folders of two files each.
half=$((entries / 2))
mkdir -p "$work/files" "$work/folders"
head -c $((entries * 16)) /dev/urandom |
  split -b 16 -d -a 6 --additional-suffix=.jpg - "$work/files/photo-"
seq -f "$work/folders/album-%06g" 0 $((half - 1)) | xargs mkdir
seq -f "$work/folders/album-%06g/a.jpg" 0 $((half - 1)) | xargs touch
seq -f "$work/folders/album-%06g/b.jpg" 0 $((half - 1)) | xargs touch
ls -d "$work"/files/* >"$work/files.txt"
{ ls -d "$work"/folders/*; head -n "$half" "$work/files.txt"; } >"$work/mix.txt"
# `result_files` files of 64 bytes in 100 folders.
per=$((result_files / 100))
for ((i = 0; i < 100; i++)); do
  mkdir -p "$work/tree/d$i"
  head -c $((per * 64)) /dev/urandom | split -b 64 -d -a 6 - "$work/tree/d$i/f"
done
mkdir "$work/encrypted"
sync

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
# Each run on its own, away from any session bus but the one it is given.
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus

if [[ $parts == *launch* ]]; then
  for set in files mix; do
    echo "== launch with $set"
    fresh_home
    timeout 600 "$probe" launch "$work/$set.txt" || echo "(the launch with $set failed)"
  done
fi

if [[ $parts == *open* ]]; then
  echo "== open: later launches of the program"
  fresh_home
  SEALDROP_PROGRAM=$program timeout 1200 dbus-run-session -- "$probe" open "$work/files.txt" \
    "$work/mix.txt" 2> >(grep -v '^dbus-daemon\|SpiRegistry' >&2) || echo "(the later launches failed)"
fi

if [[ $parts == *results* ]]; then
  echo "== results of $result_files files"
  fresh_home
  timeout 3600 "$probe" results "$work/tree" "$work/encrypted" || echo "(the results run failed)"
fi
echo "(load average before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg))"
