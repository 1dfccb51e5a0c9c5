#!/usr/bin/env bash
# Start-up of the app against its floor, read from the screen as the user sees it.
#
#   bash bench/shell/startup.sh [build-dir] [runs]
#   bash bench/shell/startup.sh [--runs N] [--floor-from BUILD] BUILD...
#
# Method (all under one private Xvfb, no window manager, no compositor):
# - Time zero is taken in the child just before it execs the program.
# - First frame: startup_watch reads the window's top strip (the page's title bar, less its
#   16 px ends where the window's rounded corners are) from the X server every 2 ms. The window is mapped with an empty shape until its page has painted,
#   so until then the strip shows the bare screen. Once the strip has stayed unchanged for
#   1.5 s it has settled; the first frame is the first reading that already showed the strip
#   as it settled. No script event is involved, so a page that paints a prerendered screen
#   first is timed by what shows.
# - Floor: the app's first screen as a page without script. startup_probe runs the floor
#   build's app once, waits until its page has settled and copies
#   the document (scripts removed, every style sheet inlined as one static sheet, images and
#   fonts as the page has them). That page is embedded into `startup_floor`: the app's own
#   entry, shell, scheme, window and first-frame gate, with that page in place of the built
#   one. Nothing faster can show the same screen through this program.
# - Interactive: a second, fresh start of each build (so no input disturbs the first-frame
#   reading). The pointer rests over the decrypt mode's tab from before the window shows;
#   from the first frame on it clicks there every 20 ms. Time to interactive is the first
#   reading where the form below shows the decrypt mode exactly as a calibration click on
#   the settled page left it (taken at the end of the first-frame run). That calibration
#   click also gives the page's own response time on the settled page ("settled click"):
#   a page that handles input from its first frame is interactive about that long after it.
#   "after ff" is the median of each interactive run's time to interactive less its own
#   first frame. The floor never becomes interactive.
# - Total PSS: the program and every process below it (the web engine's), read once the
#   title bar has settled.
# The floor and the builds take turns (floor, build 1, build 2, floor, ...), and each figure
# is the median of the runs. The floor comes from the last build given unless --floor-from
# names another; that build needs startup_probe and startup_watch (built here if missing).
# Every build needs `sealdrop` in its top directory.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
source bench/stats.sh

runs=9 builds=() floor_from=
if [[ $# -ge 1 && $# -le 2 && $1 != --* && (${2:-} =~ ^[0-9]+$ || $# -eq 1) ]]; then
  builds=("$1") runs=${2:-$runs}
else
  while [[ $# -gt 0 ]]; do
    case $1 in
      --runs) runs=$2; shift 2 ;;
      --floor-from) floor_from=$2; shift 2 ;;
      -h|--help) sed -n '2,5p' "$0"; exit 0 ;;
      *) builds+=("$1"); shift ;;
    esac
  done
fi
[[ ${#builds[@]} -gt 0 ]] || builds=(build/default)
floor_from=${floor_from:-${builds[-1]}}
for build in "${builds[@]}"; do
  [[ -x $build/sealdrop ]] || { echo "no $build/sealdrop: build it first" >&2; exit 1; }
done
cmake --build "$floor_from" --target startup_probe startup_watch >/dev/null
watch="$floor_from/bench/shell/startup_watch"
floor_dir="$floor_from/bench/shell/floor"

work=$(mktemp -d)
display=
for n in $(seq 120 199); do
  [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] || { display=:$n; break; }
done
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X${display#:} ]] && break; sleep 0.1; done
# Every run on its own (no session bus to find another instance on), with the web engine's
# data and caches in a place of the bench's own, kept across runs as a user's are.
export DISPLAY=$display DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus
export XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config

load=$(cut -d' ' -f1-3 /proc/loadavg)
echo "capturing the floor page from $floor_from"
rm -rf "$floor_dir"
timeout 60 "$floor_from/bench/shell/startup_probe" "$floor_dir"
cmake --build "$floor_from" --target startup_floor >/dev/null
read -r _ titlebar < <(grep '^titlebar ' "$floor_dir/layout.txt")
read -r _ tab_x tab_y < <(grep '^decrypt_tab ' "$floor_dir/layout.txt")

names=(floor "${builds[@]}")
programs=("$floor_from/bench/shell/startup_floor")
for build in "${builds[@]}"; do programs+=("$build/sealdrop"); done
declare -A frame interactive pss response lag

for i in $(seq "$runs"); do
  for k in "${!names[@]}"; do
    name=${names[k]} program=${programs[k]} calibration=$work/calibration.$k
    out=$(timeout 120 "$watch" --strip "$titlebar" --click "$tab_x,$tab_y" \
      --calibrate "$calibration" -- "$program")
    ms=$(awk '/^first_frame_ms/ {print $2}' <<<"$out")
    kib=$(awk '/^pss_kib/ {print $2}' <<<"$out")
    frame[$k]+="$ms " pss[$k]+="$kib "
    response[$k]+="$(awk '/^settled_click_ms/ {print $2}' <<<"$out") "
    line="$name run $i: first frame $ms ms, total PSS $((kib / 1024)) MiB"
    if [[ $k -gt 0 ]]; then
      if out=$(timeout 120 "$watch" --interact "$calibration" -- "$program"); then
        tti=$(awk '/^interactive_ms/ {print $2}' <<<"$out")
        shown=$(awk '/^first_frame_ms/ {print $2}' <<<"$out")
        interactive[$k]+="$tti " lag[$k]+="$((tti - shown)) "
        line+=", interactive $tti ms ($((tti - shown)) ms after that run's first frame)"
      else
        line+=", interactive: not seen"
      fi
    fi
    echo "$line"
  done
done

# The median of the figures given as arguments (none: nothing).
median_of() { printf '%s\n' "$@" | median; }
floor_ms=$(median_of ${frame[0]})
echo
printf '%-36s %12s %12s %11s %14s %10s %8s\n' "" "first frame" "interactive" "after ff" \
  "settled click" "PSS" "/ floor"
for k in "${!names[@]}"; do
  ms=$(median_of ${frame[$k]})
  tti=$(median_of ${interactive[$k]:-})
  after=$(median_of ${lag[$k]:-})
  click=$(median_of ${response[$k]:-})
  printf '%-36s %9s ms %9s ms %8s ms %11s ms %6s MiB %8s\n' "${names[k]}" "$ms" "${tti:--}" \
    "${after:--}" "${click:--}" \
    "$(( $(median_of ${pss[$k]}) / 1024 ))" "$(awk -v a="$ms" -v b="$floor_ms" 'BEGIN {printf "%.2f", a / b}')"
done
echo "(medians of $runs runs each, taken in turn; load average before: $load, after: $(cut -d' ' -f1-3 /proc/loadavg))"
