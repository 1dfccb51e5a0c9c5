#!/usr/bin/env bash
# Builds the Debian package: the page, the app in Release, then
# build/package/sealdrop_<version>_amd64.deb (install it with: sudo apt install ./build/package/sealdrop_*.deb).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash tools/install-deps.sh
(cd ui && npm run build)
cmake --preset package >/dev/null
cmake --build --preset package
cpack --preset package
ls -l build/package/sealdrop_*.deb
