#!/usr/bin/env bash
# Checks a built sealdrop .deb: lintian reports no error and no warning, the package holds
# exactly the files that `cmake --install` installs (the programs and their desktop files, no
# test or tool), only the two programs are executable and they are stripped, the AppStream
# screenshots (check_screenshots.py), and the control fields.
#
#   check_deb.sh DEB_DIR VERSION BUILD_DIR
set -euo pipefail
deb_dir=$1 version=$2 build_dir=$3
deb=$deb_dir/sealdrop_${version}_amd64.deb
status=0
fail() {
  echo "FAIL: $*"
  status=1
}

if [[ ! -f $deb ]]; then
  echo "FAIL: $deb was not built; $deb_dir holds: $(ls -A "$deb_dir" 2>/dev/null)"
  exit 1
fi
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"

echo "== lintian"
lintian --display-info --fail-on error,warning "$deb" || fail "lintian reports errors or warnings"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch/root"
installed=$scratch/installed
cmake --install "$build_dir" --prefix "$installed" >/dev/null

echo "== files against the install rules"
list() { (cd "$1" && find . -mindepth 1 \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort); }
if ! diff <(list "$scratch/root/usr") <(list "$installed"); then
  fail "the package's files differ from the installed tree (< package, > cmake --install)"
fi
executables=$(cd "$scratch/root" && find . -type f -perm /111 -printf '%P\n' | LC_ALL=C sort | paste -sd' ')
[[ $executables == "usr/bin/sealdrop usr/bin/sealdrop-cli" ]] || fail "executable files: $executables"
for program in sealdrop sealdrop-cli; do
  if readelf -S "$scratch/root/usr/bin/$program" | grep -qE '\.(symtab|debug_info)\b'; then
    fail "usr/bin/$program is not stripped"
  fi
done

echo "== screenshots"
/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/check_screenshots.py" "$scratch/root" ||
  fail "the screenshots are not as the metadata says"

echo "== control fields"
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == sealdrop ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version)"
[[ $(field Architecture) == amd64 ]] || fail "Architecture: $(field Architecture)"
[[ $(field Section) == utils ]] || fail "Section: $(field Section)"
depends=$(field Depends)
echo "Depends: $depends"
# The font the page's Chinese texts need, and the libraries dpkg-shlibdeps finds.
for package in fonts-noto-cjk libwebkit2gtk-4.1-0 libgtk-3-0 libc6; do
  grep -qE "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package"
done
long_lines=$(field Description | tail -n +2 | grep -c .)
((long_lines >= 3)) || fail "the long description has $long_lines lines"
# CPack writes some characters of the description as XML entities (a quote becomes &quot;).
if field Description | grep -qE '&[a-z]+;'; then fail "the description holds an entity: $(field Description | grep -E '&[a-z]+;')"; fi

exit $status
