#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Checks that the packages can be rebuilt bit for bit: clones one commit twice, at two
# different paths, builds the packages in each (as scripts/package.sh does, one after the
# other, so at different times) and compares them byte for byte. diffoscope explains any
# difference.
#   check-reproducible.sh [--arch ARCH] [COMMIT [WORK_FOLDER [CMAKE_OPTION...]]]
# COMMIT defaults to HEAD, WORK_FOLDER to a new temporary folder; CMake options are added to
# the Release build's (e.g. -DKALVO_ENABLE_LTO=OFF for a quicker check). --arch checks the
# packages cross-built for another architecture (arm64) by scripts/package.sh --arch, which
# takes no CMake options. With
# CCACHE_DISABLE=1 in the environment nothing comes from ccache, which could otherwise hand
# the second build the first one's objects and hide a difference. It takes two full Release
# builds, too long for CI. KALVO_SHARED_DEPS=FOLDER links each clone's .deps to an unpacked
# set-up's (as git worktrees share /work/main/.deps) instead of fetching JUCE and the font.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
arch=""
if (($# >= 2)) && [[ "$1" == --arch ]]; then
    arch="$2"
    shift 2
fi
commit="$(git -C "$root" rev-parse --verify "${1:-HEAD}^{commit}")"
work="${2:-$(mktemp -d)}"
shift $(($# < 2 ? $# : 2))
if [[ -n "$arch" ]] && (($#)); then
    echo "check-reproducible: --arch takes no CMake options" >&2
    exit 2
fi
clones=("$work/first/kalvo" "$work/second/elsewhere/kalvo-copy")

if ! command -v diffoscope > /dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends diffoscope-minimal
fi

for clone in "${clones[@]}"; do
    echo "== $commit in $clone, $(date -u +%H:%M:%S)"
    rm -rf "$clone"
    git clone --quiet --no-checkout "$root" "$clone"
    git -C "$clone" -c advice.detachedHead=false checkout --quiet "$commit"
    if [[ -n "${KALVO_SHARED_DEPS:-}" ]]; then
        ln -s "$KALVO_SHARED_DEPS" "$clone/.deps"
    fi
    {
        if [[ -n "$arch" ]]; then
            "$clone/scripts/package.sh" --arch "$arch"
        else
            "$clone/scripts/setup.sh"
            mkdir -p "$clone/build"
            "$clone/scripts/build.sh" build/release all -DCMAKE_BUILD_TYPE=Release -DKALVO_BUILD_TESTS=OFF \
                -DKALVO_BUILD_BENCHMARKS=OFF "$@"
            "$clone/scripts/package.sh" "$clone/build/release"
        fi
    } > "$clone.log" 2>&1 || { tail -n 40 "$clone.log"; exit 1; }
    (cd "$clone/out/packages" && sha256sum ./*.deb ./*.tar.gz)
done

status=0
for package in "${clones[0]}"/out/packages/*.{deb,tar.gz}; do
    other="${clones[1]}/out/packages/$(basename "$package")"
    if cmp --quiet "$package" "$other"; then
        echo "identical: $(basename "$package")"
    else
        echo "DIFFERENT: $(basename "$package")"
        diffoscope --text "$work/$(basename "$package").diffoscope.txt" "$package" "$other" || true
        echo "  see $work/$(basename "$package").diffoscope.txt"
        status=1
    fi
done
exit "$status"
