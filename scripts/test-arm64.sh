#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# KALVO for 64-bit ARM, cross-built on amd64 and tested under qemu-user (run directly, not
# through binfmt): the kernels on every target compiled for ARM and the engine against the
# framework chain, the renderer, the VST3 and LV2 loaded by the framework's hosting, the
# saved state and the rendered sound against this machine's build. Only what these tests
# need is built (build/arm64); tests that need a display are left to the native stages.
#   test-arm64.sh [NATIVE_FOLDER]
# NATIVE_FOLDER (default build/test) is this machine's build folder: its art is used, and its
# kalvo-render and kalvo-state-probe are what the ARM ones are compared with.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/platform.sh"
if [[ "$kalvo_native_arch" == arm64 ]]; then
    echo "test-arm64: this machine is arm64, and its own stages test KALVO here natively"
    exit 0
fi
native="$(cd "${1:-$root/build/test}" && pwd)"
build="$root/build/arm64"
emulated="$build/emulated"

"$root/scripts/setup.sh" --arch arm64
cmake --build "$native" --target kalvo_render kalvo_state_probe > /dev/null
"$root/scripts/build.sh" build/arm64 kalvo_tests,kalvo_host_tests,kalvo_render,kalvo_state_probe \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$(kalvo_triplet arm64).cmake" \
    -DCMAKE_BUILD_TYPE=Release -DKALVO_ENABLE_LTO=OFF -DKALVO_BUILD_BENCHMARKS=OFF \
    -DKALVO_PREBUILT_ART="$native/art"

# The editor's tests, the window's and the VST3 view's need a display.
"$emulated/kalvo_tests" --gtest_brief=1 --gtest_filter='-Editor*:*CreatesTheFixedSizeEditor*'
HOME="$build/host-test-home" "$emulated/kalvo_host_tests" --gtest_brief=1 \
    --gtest_filter='-*Editor*:*ViewScaling*:HiddenWindow.*'

/usr/bin/python3 "$root/tests/tools/test_render_cli.py" "$emulated/kalvo-render"
/usr/bin/python3 "$root/tests/tools/test_render_user_faults.py" "$emulated/kalvo-render"
/usr/bin/python3 "$root/tests/tools/test_render_across_architectures.py" "$native/kalvo-render" "$emulated/kalvo-render"
/usr/bin/python3 "$root/tests/state/test_state_across_architectures.py" "$native/kalvo-state-probe" "$emulated/kalvo-state-probe"
