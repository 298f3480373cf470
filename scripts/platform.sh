# SPDX-License-Identifier: AGPL-3.0-or-later
# Sourced by the scripts: which Debian release and architecture this machine is, and the
# names that differ between them. Debian 12 (bookworm) and 13 (trixie) are supported.
# shellcheck shell=bash

kalvo_release="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
kalvo_native_arch="$(dpkg --print-architecture)"

case "$kalvo_release" in
    bookworm)
        # The clang that compiles KALVO's sources and the fuzzers; RealtimeSanitizer needs 19's
        # runtime, which Debian 12 ships beside it.
        kalvo_clang_version=14
        kalvo_release_packages=(clang-14 libclang-rt-14-dev libomp-14-dev libclang-rt-19-dev)
        ;;
    trixie)
        kalvo_clang_version=19
        # JACK's command-line clients left jackd2 for a package of their own.
        kalvo_release_packages=(clang-19 libclang-rt-19-dev libomp-19-dev jack-example-tools)
        ;;
    *)
        echo "KALVO builds on Debian 12 (bookworm) and 13 (trixie), not on '${kalvo_release:-unknown}'" >&2
        exit 1
        ;;
esac

# The Windows x64 cross build (setup.sh --arch windows): MinGW-w64's compiler with POSIX threads,
# LLVM's linker, Wine to run what it builds, NSIS and zip for its packages, dpkg-dev to unpack
# the Debian sources of the libraries scripts/setup-windows.sh builds for it.
kalvo_windows_packages=(g++-mingw-w64-x86-64-posix lld wine64 nsis zip dpkg-dev)

# The GNU triplet of a Debian architecture: aarch64-linux-gnu for arm64.
kalvo_triplet() {
    dpkg-architecture -a"$1" -qDEB_HOST_MULTIARCH 2>/dev/null
}
