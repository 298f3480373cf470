#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Packages KALVO for Linux with CPack: the Debian packages kalvo and python3-kalvo and a
# tarball of both, from a built folder.
#   package.sh [--arch ARCH] [BUILD_FOLDER [OUTPUT_FOLDER]]
# Without a folder it sets up and builds the Release plug-ins (build/release, with LTO); a
# folder given must be configured already, and what is packaged is brought up to date in it.
# --arch cross-builds for another Debian architecture (arm64) in build/release-ARCH, with the
# art drawn natively in build/art-native; a folder given with it must be configured for ARCH.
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

if (($# == 0)); then
    if [[ "$arch" == "$kalvo_native_arch" ]]; then
        "$root/scripts/build-release.sh" all
    else
        "$root/scripts/setup.sh" --arch "$arch"
        mkdir -p "$root/build"
        release=(-DCMAKE_BUILD_TYPE=Release -DKALVO_BUILD_TESTS=OFF -DKALVO_BUILD_BENCHMARKS=OFF)
        # The art generator is only drawn with natively: under emulation it is many times slower.
        "$root/scripts/build.sh" build/art-native art/ring-bg.png "${release[@]}"
        "$root/scripts/build.sh" "build/release-$arch" all "${release[@]}" \
            -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$(kalvo_triplet "$arch").cmake" \
            -DKALVO_PREBUILT_ART="$root/build/art-native/art"
    fi
fi

build="$(cd "${1:-$default_build}" && pwd)"
# Everything the install rules name, so whatever is installed ships.
cmake --build "$build" > /dev/null
mkdir -p "${2:-$root/out/packages}"
out="$(cd "${2:-$root/out/packages}" && pwd)"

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
