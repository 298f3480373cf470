#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Installs what the build needs and unpacks JUCE 8 into .deps/. Idempotent:
# a second run with nothing missing installs and downloads nothing.
#   setup.sh [--arch ARCH]
# --arch names a Debian architecture to cross-build for (arm64 on an amd64 machine): its cross
# toolchain, its libraries as multiarch packages and qemu-user to run what it builds. --arch
# windows sets up the Windows x64 cross build instead (MinGW-w64, Wine, scripts/setup-windows.sh).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deps="$root/.deps"
source "$root/scripts/platform.sh"

target_arch="$kalvo_native_arch"
if (($# == 2)) && [[ "$1" == --arch ]]; then
    target_arch="$2"
elif (($#)); then
    echo "usage: setup.sh [--arch ARCH]" >&2
    exit 2
fi

# Packages for the build, the tests, the LV2 checks, the display scale served as desktops
# serve it (xsettingsd, x11-utils, a window manager: openbox) with windows captured and
# compared (python3-pil), the round trip in Ardour, jalv on a JACK dummy server (about 73 MB
# of downloads, 290 MB installed), the packages, the measurement pictures (numpy,
# matplotlib), the Python module with its tests on Dask, the
# soak's trivial comparison plug-in (scripts/soak.sh) and the Debian 13 root that the
# packages are tried in; then the release's own clang.
packages=(
    build-essential cmake ninja-build ccache pkg-config git patch ca-certificates
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev
    libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev libxrender-dev
    libpng-dev libjpeg-dev zlib1g-dev
    libgtest-dev libbenchmark-dev libhwy-dev
    xvfb xauth lv2-dev sordi xsettingsd x11-utils openbox python3-pil
    liblilv-dev lv2file libsndfile1-dev xdotool
    python3-fonttools python3-soundfile python3-numpy python3-matplotlib
    valgrind debootstrap
    ardour jalv jackd2 libjack-jackd2-dev
    lintian lilv-utils file appstream
    python3-dev python3-pybind11 python3-pytest python3-distributed
    lv2-examples
    "${kalvo_release_packages[@]}"
)

# A cross build's libraries: those the plug-ins, the tools, the Python module and the tests
# that run without a display link, the soak host's JACK (its configure step needs it) and
# OpenMP's runtime for the icon drawn under emulation, as the target architecture's
# multiarch packages.
if [[ "$target_arch" == windows ]]; then
    packages+=("${kalvo_windows_packages[@]}")
elif [[ "$target_arch" != "$kalvo_native_arch" ]]; then
    cross_libraries=(
        libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev
        libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev libxrender-dev
        libpng-dev libjpeg-dev zlib1g-dev libhwy-dev libsndfile1-dev liblilv-dev
        libgtest-dev libbenchmark-dev libpython3-dev libjack-jackd2-dev
        libgomp1
    )
    packages+=("crossbuild-essential-$target_arch" qemu-user "${cross_libraries[@]/%/:$target_arch}")
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    if [[ "$target_arch" != "$kalvo_native_arch" && "$target_arch" != windows ]] && ! dpkg --print-foreign-architectures | grep -qx "$target_arch"; then
        dpkg --add-architecture "$target_arch"
    fi
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# JUCE 8 is not in Debian 12; Debian 13 ships its module sources. On Debian 12 a private apt
# configuration fetches them without touching the system's own sources; Debian 13 takes them
# from its own archive. The CLAP plug-in's ABI headers come the same way, from the package of
# a plug-in framework that ships them (only its clap/ folder is used).
juce_version="8.0.6+ds-2"
clap_headers_version="1.7+ds-3"
juce_root="$deps/juce"
clap_root="$deps/clap"
juce_patches=("$root"/patches/juce/*.patch)
patches_id="$(cat "${juce_patches[@]}" | sha1sum | cut -c1-12)"
stamp="$juce_root/.unpacked-$juce_version-$patches_id-clap-$clap_headers_version"

if [[ ! -f "$stamp" ]]; then
    echo "setup: fetching JUCE $juce_version and the CLAP headers from Debian 13"
    apt_dir="$deps/apt"
    rm -rf "$apt_dir" "$juce_root" "$clap_root"
    mkdir -p "$apt_dir/debs" "$juce_root" "$clap_root"
    apt_opts=(-o "APT::Sandbox::User=root")
    if [[ "$kalvo_release" != trixie ]]; then
        mkdir -p "$apt_dir/lists/partial"
        echo "deb http://deb.debian.org/debian trixie main" > "$apt_dir/sources.list"
        apt_opts+=(
            -o "Dir::Etc::sourcelist=$apt_dir/sources.list"
            -o "Dir::Etc::sourceparts=/dev/null"
            -o "Dir::State::Lists=$apt_dir/lists"
        )
    fi
    apt-get "${apt_opts[@]}" update -q
    (cd "$apt_dir/debs" && apt-get "${apt_opts[@]}" download \
        "juce-modules-source=$juce_version" "juce-modules-source-data=$juce_version" \
        "dpf-source=$clap_headers_version")
    for deb in "$apt_dir"/debs/juce-*.deb; do
        dpkg-deb -x "$deb" "$juce_root"
    done
    dpkg-deb -x "$apt_dir"/debs/dpf-source_*.deb "$clap_root"

    # The package's CMake config names absolute /usr paths; point them here.
    # Its prebuilt helpers need a newer libc, so drop their imports: JUCE's
    # CMake then builds the LV2 and VST3 manifest helpers from source.
    cmake_dir="$(echo "$juce_root"/usr/lib/*/cmake/JUCE-*)"
    sed -i \
        -e "s|\"/usr/lib/|\"$juce_root/usr/lib/|g" \
        -e "s|\"/usr/share/juce|\"$juce_root/usr/share/juce|g" \
        -e "s|set(PACKAGE_PREFIX_DIR \"/usr\")|set(PACKAGE_PREFIX_DIR \"$juce_root/usr\")|" \
        -e '/include("${CMAKE_CURRENT_LIST_DIR}\/LV2_HELPER.cmake")/d' \
        -e '/include("${CMAKE_CURRENT_LIST_DIR}\/VST3_HELPER.cmake")/d' \
        "$cmake_dir/JUCEConfig.cmake"
    rm -f "$cmake_dir"/LV2_HELPER*.cmake "$cmake_dir"/VST3_HELPER*.cmake

    # Mends to JUCE's own code that KALVO cannot make from outside; see patches/juce/.
    for patch_file in "${juce_patches[@]}"; do
        patch -d "$juce_root/usr/share/juce/modules" -p1 --forward --quiet < "$patch_file"
    done
    touch "$stamp"
fi

"$root/scripts/fetch-font.sh"

if [[ "$target_arch" == windows ]]; then
    "$root/scripts/setup-windows.sh"
fi
