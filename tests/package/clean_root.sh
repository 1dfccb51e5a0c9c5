#!/usr/bin/env bash
# Installs the sealdrop .deb into a clean Debian 12 root the way a user would (apt-get
# install ./sealdrop_*.deb, so only its declared dependencies come along), then runs it there:
# `sealdrop --version` without a display, the window with the page rendered under Xvfb (its
# web process loading the package's extension), and an ".enc" file opened through the
# desktop's "open" (gio open).
#
#   clean_root.sh DEB_DIR VERSION WORK_DIR
#
# Needs root (debootstrap, chroot, mounts) and Debian's mirror, the one the machine's apt uses.
# Downloads are kept in $SEALDROP_TEST_CACHE (default /var/cache/sealdrop-test): the minbase
# root as a tarball (rebuilt after 14 days) and apt's packages. The X server and the screenshot
# tools are the test's own and run on the host; the program reaches the server through its
# abstract socket, so nothing of the host is mounted into the root but /proc, /dev and /sys.
set -euo pipefail
deb_dir=$1 version=$2 work=$(realpath -m "$3")  # absolute: compared with /proc/PID/root
cache=${SEALDROP_TEST_CACHE:-/var/cache/sealdrop-test}
deb=$deb_dir/sealdrop_${version}_amd64.deb
root=$work/root

if ((EUID != 0)); then
  echo "skipped: installing into a clean root needs root (debootstrap, chroot, mount)"
  exit 77
fi
[[ -f $deb ]] || { echo "FAIL: $deb was not built"; exit 1; }
for tool in debootstrap unshare chroot Xvfb import convert compare; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing; run tools/install-deps.sh"; exit 1; }
done

started=$SECONDS
failures=()
stage() { echo "== [$((SECONDS - started)) s] $*"; }
fail() {
  echo "FAIL: $*"
  exit 1
}

# The first enabled source of the machine's apt whose address ends in $1, one-line or deb822.
mirror_of() {
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null |
    grep -vE '^\s*#' | grep -oE 'https?://[^ ]+' | sed 's#/*$##' | grep -E "$1\$" | head -n 1 || true
}
mirror=$(mirror_of /debian)
security=$(mirror_of /debian-security)
mirror=${mirror:-http://deb.debian.org/debian}
security=${security:-http://deb.debian.org/debian-security}

# Runs a command inside the root, in a mount namespace of its own: the mounts vanish with
# the last process that uses them, whatever way the test ends.
in_root() {
  unshare --mount --propagation private -- sh -c '
    root=$1; shift
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount --rbind /sys "$root/sys"
    exec chroot "$root" "$@"' in_root "$root" "$@"
}
# Processes whose root directory is the clean root (the machine may run other sealdrops).
root_pids() {
  # find complains of processes that end while it looks: not a failure here.
  { find /proc -mindepth 2 -maxdepth 2 -name root -lname "$root" -printf '%h\n' 2>/dev/null || true; } |
    cut -d/ -f3
}
xvfb_pid=
started_jobs=()
cleanup() {
  local pids
  pids=$(root_pids)
  # Some of them may have ended already.
  [[ -z $pids ]] || kill $pids 2>/dev/null || true
  ((${#started_jobs[@]} == 0)) || kill "${started_jobs[@]}" 2>/dev/null || true
  [[ -z $xvfb_pid ]] || kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 143' TERM INT  # ends through the EXIT trap

stage "clean root in $root"
rm -rf "$work"
mkdir -p "$work" "$cache/archives" "$cache/debootstrap"
tarball=$cache/bookworm-minbase.tar.gz
if [[ -n $(find "$tarball" -mtime -14 2>/dev/null) ]]; then
  echo "from the cached $tarball"
  mkdir "$root"
  tar -xzf "$tarball" -C "$root"
else
  echo "debootstrap --variant=minbase bookworm from $mirror"
  debootstrap --variant=minbase --cache-dir="$cache/debootstrap" bookworm "$root" "$mirror" \
    >"$work/debootstrap.log" 2>&1 || { tail -n 30 "$work/debootstrap.log"; fail "debootstrap failed"; }
  tar -czf "$tarball.part" -C "$root" . && mv "$tarball.part" "$tarball"
fi
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb $security bookworm-security main
EOF
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"  # start no services in the root
chmod 0755 "$root/usr/sbin/policy-rc.d"

stage "apt-get install ./$(basename "$deb") (packages cached in $cache/archives)"
find "$cache/archives" -name '*.deb' -exec cp -t "$root/var/cache/apt/archives/" {} +
cp "$deb" "$root/tmp/"
# Unsafe I/O (no fsync) is fine for a root that is thrown away, and much faster.
apt_get() {
  in_root env DEBIAN_FRONTEND=noninteractive \
    apt-get -q -y -o Dpkg::Use-Pty=0 -o Dpkg::Options::=--force-unsafe-io "$@"
}
apt_get update >"$work/apt.log" 2>&1 || { tail -n 30 "$work/apt.log"; fail "apt-get update failed"; }
apt_get install --no-install-recommends "/tmp/$(basename "$deb")" >>"$work/apt.log" 2>&1 ||
  { tail -n 40 "$work/apt.log"; fail "apt-get install failed"; }
grep -E '^(Need to get|After this operation)' "$work/apt.log" || true
apt_get autoclean >/dev/null 2>&1 || true
rm -f "$cache"/archives/*.deb
find "$root/var/cache/apt/archives" -name '*.deb' -exec cp -t "$cache/archives/" {} +
[[ -x $root/usr/bin/sealdrop ]] || fail "the package installed no /usr/bin/sealdrop"

stage "the window under Xvfb"
for number in $(seq 300 399); do
  [[ -e /tmp/.X$number-lock || -e /tmp/.X11-unix/X$number ]] && continue
  Xvfb ":$number" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [[ -e /tmp/.X11-unix/X$number ]] && break 2
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  kill "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
done
[[ -n $xvfb_pid ]] || fail "could not start Xvfb"
display=:$number
mkdir -p -m 0700 "$root/tmp/runtime"
run_app() {
  in_root env DISPLAY="$display" HOME=/root XDG_RUNTIME_DIR=/tmp/runtime LANG=C.UTF-8 "$@" \
    >>"$work/app.log" 2>&1 &
  started_jobs+=($!)
}
# Waits until the screen shows more than 1000 colours (the page's gradients, banner and
# Chinese texts; an unpainted window is one flat colour) and keeps that screenshot as $1.
wait_for_page() {
  local shot=$1 colours=0
  for _ in $(seq 120); do
    sleep 1
    import -display "$display" -window root "png:$shot" 2>/dev/null || continue
    colours=$(convert "$shot" -format %k info:)
    ((colours > 1000)) && { echo "$(basename "$shot"): $colours colours"; return 0; }
  done
  fail "no rendered page on the screen within 120 s ($colours colours in $shot); see $work/app.log"
}
# Which tab is active, read from the screen: the active tab's underline, in the page's
# primary colour, lies under it. On a 1280 x 800 screen the 400 x 600 window is centred at
# (440, 100); its "加密" tab's underline runs under x 520-640 and "解密"'s under x 640-760,
# at y 224-234. Prints how many pixels of that colour lie under the tab that starts at x=$2.
underline_under() {
  convert "$1" -crop "120x10+$2+224" +repage -fuzz 20% -fill '#00ff00' -opaque '#e94560' \
    -fill black +opaque '#00ff00' -format '%[fx:round(mean.g*w*h)]' info:
}
# The mode the screenshot $1 shows: encrypt, decrypt or unknown.
shown_mode() {
  local encrypt decrypt
  encrypt=$(underline_under "$1" 520) decrypt=$(underline_under "$1" 640)
  if ((encrypt > 100 && decrypt < 20)); then echo encrypt
  elif ((decrypt > 100 && encrypt < 20)); then echo decrypt
  else echo unknown; fi
}
run_app sealdrop
wait_for_page "$work/window.png"
# The window's web process loaded the extension the password calls travel through.
extension=lib/sealdrop/web-extensions/sealdrop-web-extension.so
loaded=
for pid in $(root_pids); do
  if grep -q "/usr/$extension\$" "/proc/$pid/maps" 2>/dev/null; then loaded=$pid; fi
done
[[ -n $loaded ]] || fail "no process of the installed app loaded /usr/$extension"
# A program started with no file shows the encryption tab: this also checks the geometry above.
[[ $(shown_mode "$work/window.png") == encrypt ]] || fail "the window does not show the encryption tab: $work/window.png"

stage "sealdrop --version, with no display"
version_out=$(in_root env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 sealdrop --version 2>&1) && version_rc=0 || version_rc=$?
echo "$version_out"
# Recorded, not fatal: the stages after it do not depend on it.
if [[ $version_rc -ne 0 ]]; then
  failures+=("sealdrop --version exited with $version_rc")
elif ! grep -qF "$version" <<<"$version_out"; then
  failures+=("sealdrop --version does not print $version")
fi

# A desktop's own packages: gio, the MIME database and the index of which application opens
# which type (update-desktop-database), whose triggers pick up what the package installed.
stage "gio open x.enc (with a desktop's tools added)"
kill $(root_pids) 2>/dev/null || true
for _ in $(seq 50); do [[ -z $(root_pids) ]] && break; sleep 0.1; done
apt_get install --no-install-recommends libglib2.0-bin shared-mime-info desktop-file-utils >>"$work/apt.log" 2>&1 ||
  { tail -n 20 "$work/apt.log"; fail "installing gio failed"; }
head -c 48 /dev/urandom >"$root/root/x.enc"
type=$(in_root gio info --attributes=standard::content-type /root/x.enc | sed -n 's/.*content-type: //p')
[[ $type == application/x-sealdrop-encrypted ]] || fail "x.enc has the type '$type'"
run_app gio open /root/x.enc
opened=
for _ in $(seq 60); do
  for pid in $(root_pids); do
    [[ $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null) == "sealdrop /root/x.enc " ]] && opened=$pid
  done
  [[ -n $opened ]] && break
  sleep 0.5
done
[[ -n $opened ]] || fail "gio open started no 'sealdrop /root/x.enc'"
echo "gio open started: sealdrop /root/x.enc (pid $opened)"
wait_for_page "$work/opened.png"
# The page takes the file just after it first paints: it switches to decryption and lists it,
# so the screen moves far from the start screen (the tab's animation alone changes a few
# hundred pixels).
for _ in $(seq 60); do
  import -display "$display" -window root "png:$work/opened.png" 2>/dev/null || { sleep 1; continue; }
  changed=$(compare -metric AE "$work/window.png" "$work/opened.png" null: 2>&1 || true)
  changed=$(printf '%.0f' "${changed%% *}" 2>/dev/null || echo 0)  # may come as 1.2e+05
  [[ $(shown_mode "$work/opened.png") == decrypt ]] && ((changed > 10000)) && break
  sleep 1
done
[[ $(shown_mode "$work/opened.png") == decrypt ]] || fail "gio open x.enc: no decryption tab in $work/opened.png"
((changed > 10000)) || fail "gio open x.enc: the file list did not change ($changed pixels); see $work/opened.png"
echo "opened.png: decryption tab, $changed pixels changed from the start screen"

cleanup
trap - EXIT
if ((${#failures[@]})); then
  printf 'FAIL: %s\n' "${failures[@]}"
  exit 1
fi
stage "passed"
rm -rf "$root"
