#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Packages KALVO for Linux with CPack: the Debian packages kalvo and python3-kalvo and a
# tarball of both, from a built folder; with --arch windows, for Windows x64: a zip and an
# installer (NSIS) of the VST3, the Standalone and kalvo-render.
#   package.sh [--arch ARCH] [BUILD_FOLDER [OUTPUT_FOLDER]]
# Without a folder it sets up and builds the Release plug-ins (build/release, with LTO); a
# folder given must be configured already, and what is packaged is brought up to date in it.
# --arch cross-builds for another Debian architecture (arm64), or for windows, in
# build/release-ARCH, with the art drawn natively in build/art-native; a folder given with it
# must be configured for ARCH.
# The packages go to OUTPUT_FOLDER (default out/packages); the Debian packages are checked
# with lintian, and any error stops the script.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/platform.sh"

arch="$kalvo_native_arch"
if (($# >= 2)) && [[ "$1" == --arch ]]; then
    arch="$2"
    shift 2
fi
default_build="$root/build/release"

if [[ "$arch" != "$kalvo_native_arch" ]]; then
    default_build="$root/build/release-$arch"
    # dpkg-shlibdeps reads the target's libraries and names their packages.
    export DEB_HOST_ARCH="$arch"
fi
# What ships for Windows, the one build there is of it: no link-time optimisation, which the
# linker it uses cannot take from GCC.
windows_targets=(kalvo_render Kalvo_VST3 Kalvo_Standalone)
if [[ "$arch" == windows ]]; then
    toolchain="$root/cmake/toolchains/x86_64-w64-mingw32.cmake"
    targets="$(IFS=,; echo "${windows_targets[*]}")"
    cross_options=(-DKALVO_ENABLE_LTO=OFF)
else
    toolchain="$root/cmake/toolchains/$(kalvo_triplet "$arch").cmake"
    targets=all
    cross_options=()
fi

if (($# == 0)); then
    if [[ "$arch" == "$kalvo_native_arch" ]]; then
        "$root/scripts/build-release.sh" all
    else
        "$root/scripts/setup.sh" --arch "$arch"
        mkdir -p "$root/build"
        release=(-DCMAKE_BUILD_TYPE=Release -DKALVO_BUILD_TESTS=OFF -DKALVO_BUILD_BENCHMARKS=OFF)
        # The art generator is only drawn with natively: under emulation it is many times slower.
        "$root/scripts/build.sh" build/art-native art/ring-bg.png "${release[@]}"
        "$root/scripts/build.sh" "build/release-$arch" "$targets" "${release[@]}" \
            -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKALVO_PREBUILT_ART="$root/build/art-native/art" \
            "${cross_options[@]}"
    fi
fi

build="$(cd "${1:-$default_build}" && pwd)"
mkdir -p "${2:-$root/out/packages}"
out="$(cd "${2:-$root/out/packages}" && pwd)"

if [[ "$arch" == windows ]]; then
    cmake --build "$build" --target "${windows_targets[@]}" > /dev/null
    exec "$root/scripts/package-windows.sh" "$build" "$out"
fi

# Everything the install rules name, so whatever is installed ships.
cmake --build "$build" > /dev/null

cpack --config "$build/CPackConfig.cmake" -B "$out" > "$out/cpack.log" || { cat "$out/cpack.log"; exit 1; }
rm -rf "$out/_CPack_Packages"
debs=("$out"/{kalvo,python3-kalvo}_*_"$arch".deb)
for package in "${debs[@]}" "$out"/kalvo-*-linux-"$arch".tar.gz; do
    echo "$package: $(du -h "$package" | cut -f1)"
done

# lintian's errors stop the package; its warnings and notes are shown.
if ! lintian -I --tag-display-limit 0 "${debs[@]}"; then
    echo "package: lintian reports errors" >&2
    exit 1
fi
