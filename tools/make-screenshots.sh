#!/usr/bin/env bash
# Regenerates the AppStream screenshots in resources/screenshots/ from a scripted run of
# the app (the sealdrop_screenshots program of a build): tidy example pictures picked for
# encryption, the window ready to start and then with every file done, in the light and
# the dark theme, in Chinese and in English (en-…). The outputs are committed; run this
# after changing how the window looks:
#
#     tools/make-screenshots.sh [BUILD_DIR]      (default: build/default)
#
# The run sees a home folder of its own, /home/lin, on a private tmpfs in a mount namespace
# of its own: the paths the window shows are tidy, and nothing of the real /home is touched
# or shown. Each image carries, as an iTXt chunk "sealdrop:page", what the page showed (its
# theme, folder and rows), which the package test checks. Needs unshare (util-linux),
# ImageMagick and python3-pil.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath "${1:-$here/build/default}")
tool=$build/tests/shell/sealdrop_screenshots
[[ -x $tool ]] || { echo "build sealdrop_screenshots first: $tool is missing" >&2; exit 1; }

if [[ ${SEALDROP_SCREENSHOT_NAMESPACE:-} != 1 ]]; then
  as_root=()
  ((EUID == 0)) || as_root=(--map-root-user)
  exec unshare --mount "${as_root[@]}" env SEALDROP_SCREENSHOT_NAMESPACE=1 "$0" "$build"
fi

mount -t tmpfs -o mode=755 tmpfs /home
home=/home/lin
# The same four pictures, named in each language: LANGUAGE FOLDER OUTPUT_FOLDER NAMES...
make_examples() {
  local folder=$1
  mkdir -p "$folder" "$2"
  convert -size 640x427 gradient:'#ffb347-#3b5bdb' "$folder/$3.jpg"
  convert -size 480x480 plasma:'#f8c9a0-#6a4c3b' -seed 7 "$folder/$4.png"
  convert -size 800x600 radial-gradient:'#ffe066-#e8590c' "$folder/$5.jpg"
  convert -size 600x400 gradient:'#b2f2bb-#2b8a3e' "$folder/$6.jpg"
}
make_examples "$home/图片" "$home/加密" 海边日落 猫咪 生日蛋糕 春天的公园
make_examples "$home/Pictures" "$home/Encrypted" "Sunset at the beach" Cat "Birthday cake" "Spring in the park"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for shot in "zh $home/图片 $home/加密" "en $home/Pictures $home/Encrypted"; do
  read -r language examples out <<<"$shot"
  HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
    "$tool" "$language" "$examples" "$out" "$scratch"
done

/usr/bin/python3 - "$scratch" "$here/resources/screenshots" <<'PY'
import json
import sys
from pathlib import Path

from PIL import Image, PngImagePlugin

source, dest = Path(sys.argv[1]), Path(sys.argv[2])
for shot in sorted(source.glob("*.png")):
    page = json.loads(shot.with_suffix(".json").read_text(encoding="utf-8"))
    info = PngImagePlugin.PngInfo()
    info.add_itxt("sealdrop:page", json.dumps(page, ensure_ascii=False, sort_keys=True))
    Image.open(shot).save(dest / shot.name, pnginfo=info, optimize=True)
    print(f"{dest / shot.name}: {page['language']}, {page['theme']}, {len(page['rows'])} rows")
PY
