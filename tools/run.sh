#!/usr/bin/env bash
# Installs what is missing, builds the app and starts it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash tools/install-deps.sh
(cd ui && npm run build)
cmake --preset default >/dev/null
cmake --build --preset default --target sealdrop

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "sealdrop is built (build/default/sealdrop) but there is no display to show it on." >&2
  echo "Start it from a desktop session, or under Xvfb: xvfb-run -a build/default/sealdrop" >&2
  exit 1
fi
exec build/default/sealdrop
