#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# KALVO for Windows x64, cross-built with MinGW-w64 and tested under Wine: the binaries import
# only DLLs that come with Windows, kalvo-render.exe writes the same bytes as this machine's
# kalvo-render, the VST3 loaded by the framework's hosting (itself cross-built) loads,
# publishes its parameters, keeps its state, bypasses in time and sounds as kalvo-render does,
# and the installer made from this build installs, renders and uninstalls leaving nothing.
# Only what these tests need is built (build/windows), once; Wine's prefix lives there too, and
# whatever the outcome its processes are stopped at the end.
#   test-windows.sh [NATIVE_FOLDER]
# NATIVE_FOLDER (default build/test) is this machine's build folder: its art is used, and its
# kalvo-render is what the Windows one is compared with.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
native="$(cd "${1:-$root/build/test}" && pwd)"
build="$root/build/windows"
emulated="$build/emulated"

"$root/scripts/setup.sh" --arch windows
mkdir -p "$root/build"
cmake --build "$native" --target kalvo_render > /dev/null
"$root/scripts/build.sh" build/windows kalvo_render,Kalvo_VST3,Kalvo_Standalone,kalvo_host_tests \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/x86_64-w64-mingw32.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DKALVO_ENABLE_LTO=OFF -DKALVO_BUILD_BENCHMARKS=OFF \
    -DKALVO_PREBUILT_ART="$native/art"

export WINEPREFIX="$build/wine"
trap 'WINEPREFIX="$build/wine" /usr/lib/wine/wineserver -k 2> /dev/null || true' EXIT

artefacts="$build/Kalvo_artefacts/Release"
/usr/bin/python3 "$root/tests/package/test_windows_imports.py" "$build/kalvo-render.exe" \
    "$artefacts/VST3/KALVO.vst3/Contents/x86_64-win/KALVO.vst3" "$artefacts/Standalone/KALVO.exe"

# The editor's tests need a display; the VST3 is the one plug-in a Windows host loads here.
HOME="$build/host-test-home" "$emulated/kalvo_host_tests.exe" --gtest_brief=1 \
    --gtest_filter='*VST3*:-*Editor*'

/usr/bin/python3 "$root/tests/tools/test_render_across_architectures.py" --same-bytes \
    "$native/kalvo-render" "$emulated/kalvo-render.exe"

"$root/scripts/package.sh" --arch windows "$build" "$build/packages"
/usr/bin/python3 "$root/tests/package/test_windows_installer.py" \
    "$(echo "$build"/packages/KALVO-*-windows-x64-setup.exe)" "$native/kalvo-render"
