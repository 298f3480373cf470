#!/usr/bin/env bash
# Sets up everything, builds the test configuration and runs every test.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
mkdir -p "$root/build"
"$root/scripts/build.sh" build/test -DCMAKE_BUILD_TYPE=Release -DKALVO_ENABLE_LTO=OFF

# A virtual X display for anything that opens a window.
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$root/build/test" --output-on-failure --parallel "$(nproc)"
