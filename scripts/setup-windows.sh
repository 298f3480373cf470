#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# The parts of a Windows x64 cross build that Debian has no installable package of, made into
# .deps/windows/mingw-w64 (git-ignored), once; scripts/setup.sh --arch windows runs it after
# installing the MinGW-w64 compiler:
#  - Debian 13's MinGW-w64 12 headers and import libraries (Architecture: all, so they unpack
#    on Debian 12), whose Direct2D headers the framework needs, this release's MinGW zlib
#    and Highway's headers;
#  - libsndfile (the renderer's and the host tests' sound files), libpng and libjpeg (the
#    framework's image decoders, which Debian's framework package takes from the system),
#    cross-built as static libraries from this release's Debian source packages, with
#    Debian's own patches, into the same folder.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/platform.sh"
deps="$root/.deps/windows"
sysroot="$deps/mingw-w64"
prefix="$sysroot/usr/x86_64-w64-mingw32"
toolchain="$root/cmake/toolchains/x86_64-w64-mingw32.cmake"

# Binary packages unpacked as they are, from the release that has the version needed.
trixie_binaries=(mingw-w64-common=12.0.0-5 mingw-w64-x86-64-dev=12.0.0-5)
# Highway's headers (the engine's kernels use them alone) are the same for every target; its
# CMake files check that the Linux library they name is there, though nothing links it.
own_binaries=(libz-mingw-w64-dev libhwy-dev libhwy1)
# Source packages, each with the CMake options that build it static and without the
# libraries no MinGW package of Debian provides (FLAC, Ogg, MP3 for libsndfile; NASM for
# libjpeg's SIMD code).
declare -A source_options=(
    [libsndfile]="-DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DENABLE_CPACK=OFF"
    [libpng1.6]="-DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF"
    [libjpeg-turbo]="-DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF"
)
# In this order, which the associative array does not keep.
source_order=(libsndfile libpng1.6 libjpeg-turbo)

stamp="$deps/.made-$(cat "${BASH_SOURCE[0]}" "$toolchain" | sha1sum | cut -c1-12)"
[[ -f "$stamp" ]] && exit 0

echo "setup-windows: MinGW-w64 12, zlib, and libsndfile, libpng and libjpeg built for Windows"
rm -rf "$deps"
mkdir -p "$deps/debs" "$deps/sources"

# apt_in RELEASE KIND ARGS...: apt-get with a private list of one release's KIND (deb or
# deb-src) lines, leaving the system's own sources untouched.
apt_in() {
    local release="$1" kind="$2" dir="$deps/apt-$1-$2"
    shift 2
    if [[ ! -d "$dir" ]]; then
        mkdir -p "$dir/lists/partial"
        echo "$kind http://deb.debian.org/debian $release main" > "$dir/sources.list"
        apt-get -o APT::Sandbox::User=root -o "Dir::Etc::sourcelist=$dir/sources.list" \
            -o Dir::Etc::sourceparts=/dev/null -o "Dir::State::Lists=$dir/lists" update -q > /dev/null
    fi
    apt-get -o APT::Sandbox::User=root -o "Dir::Etc::sourcelist=$dir/sources.list" \
        -o Dir::Etc::sourceparts=/dev/null -o "Dir::State::Lists=$dir/lists" "$@"
}

(cd "$deps/debs" && apt_in trixie deb download -q "${trixie_binaries[@]}" \
    && apt_in "$kalvo_release" deb download -q "${own_binaries[@]}")
for deb in "$deps"/debs/*.deb; do
    dpkg-deb -x "$deb" "$sysroot"
done
# zlib linked in: without the DLL's import library, CMake finds the static one.
rm "$prefix/lib/libz.dll.a"

for package in "${source_order[@]}"; do
    mkdir -p "$deps/sources/$package"
    (cd "$deps/sources/$package" && apt_in "$kalvo_release" deb-src source -q "$package" > /dev/null)
    source_dir="$(find "$deps/sources/$package" -mindepth 1 -maxdepth 1 -type d)"
    # shellcheck disable=SC2086 # the options are words
    cmake -S "$source_dir" -B "$source_dir/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$prefix" \
        ${source_options[$package]} > "$source_dir.log" 2>&1 \
        && cmake --build "$source_dir/build" --parallel "$(nproc)" >> "$source_dir.log" 2>&1 \
        && cmake --install "$source_dir/build" >> "$source_dir.log" 2>&1 \
        || { cat "$source_dir.log"; exit 1; }
done
# The framework's JPEG loader reads libjpeg's internal header, which Debian's libjpeg-dev installs too.
cp "$deps"/sources/libjpeg-turbo/*/jpegint.h "$prefix/include/"

touch "$stamp"
