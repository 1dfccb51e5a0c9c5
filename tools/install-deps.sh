#!/usr/bin/env bash
# Installs everything sealdrop needs to build, run and test on Debian 12:
# the system packages (as root, or through sudo) and the page's npm packages.
# Anything already present is skipped, so running it again is cheap.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git clang-format
  clang-19 libclang-rt-19-dev  # fuzzing: std::expected needs clang >= 19 with libstdc++ 12
  # ciphers, JSON, embedded assets
  libssl-dev openssl nlohmann-json3-dev libbrotli-dev brotli
  # the strong container: Argon2id (libcrypto has no Argon2 in OpenSSL 3.0)
  libargon2-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev time
  # the manual pages are read back with man --warnings
  man-db
  # the command line's English texts: xgettext extracts them, msgfmt compiles po/en.po
  gettext
  # the desktop shell
  libgtk-3-dev libwebkit2gtk-4.1-dev
  # the end-to-end tests drive a real pointer through XTest
  libx11-dev libxtst-dev
  # window-manager end-to-end tests: maximise and edge resizing need a real window manager
  openbox
  # one window per session: the single-instance test runs under its own session bus
  # (dbus-run-session)
  dbus
  # the window to a screen reader: the accessibility bus and a reader of its tree
  at-spi2-core python3-pyatspi
  # headless runs, fonts for the Chinese texts, image tools
  xvfb xauth fonts-noto-cjk imagemagick librsvg2-bin
  # artwork: tools/make-art.py draws with Pillow; tests/art checks the .desktop file
  python3-pil desktop-file-utils
  # the strong container's second implementation, in Python, checks ours (tests/strong)
  python3-argon2 python3-cryptography
  # desktop integration tests: validators, the MIME database and gio to query it
  appstream shared-mime-info libglib2.0-bin x11-utils
  # restored files' extensions are checked on files made by each format's own tools
  ffmpeg p7zip-full sqlite3 xz-utils bzip2 zstd
  # the Debian package: lintian checks it; debootstrap makes the clean root it is installed into
  lintian debootstrap
  # the page's build
  nodejs
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# npm comes with some Node.js builds and as its own package with Debian's.
command -v npm >/dev/null 2>&1 || missing+=(npm)

if ((${#missing[@]})); then
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  echo "installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The page's build tools (Vite 8) need Node.js 20.19 or newer.
node_ok=$(node -e 'const [a, b] = process.versions.node.split(".").map(Number);
  console.log(a > 20 || (a === 20 && b >= 19) ? "yes" : "no")' 2>/dev/null || echo no)
if [[ $node_ok != yes ]]; then
  echo "Node.js 20.19 or newer is needed to build the page; found: $(node --version 2>/dev/null || echo none)" >&2
  exit 1
fi

if [[ -f "$here/ui/package-lock.json" ]]; then
  lock_sum=$(sha256sum "$here/ui/package-lock.json" | cut -d' ' -f1)
  stamp="$here/ui/node_modules/.sealdrop-lock"
  if [[ ! -f "$stamp" || $(cat "$stamp") != "$lock_sum" ]]; then
    (cd "$here/ui" && npm ci --no-audit --no-fund)
    echo "$lock_sum" >"$stamp"
  fi
fi
