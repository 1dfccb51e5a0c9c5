#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
# the page's lint and unit tests, the C++ formatting, a warning-free Release build,
# the native tests (plain and under ASan/UBSan),
# the end-to-end tests under Xvfb, and a bounded fuzzing run.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash tools/install-deps.sh

echo "== page: lint, unit tests and build"
(cd ui && npm run lint && npm test && npm run build)

echo "== sources: C++ formatting, and a Release build of the programs with every warning an error"
bash tools/check-format.sh
cmake --preset release >/dev/null
cmake --build --preset release

echo "== fuzzing (bounded)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
ctest --preset fuzz

echo "== native tests under AddressSanitizer + UndefinedBehaviorSanitizer"
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan

echo "== native and end-to-end tests"
cmake --preset default >/dev/null
cmake --build --preset default
ctest --preset default
