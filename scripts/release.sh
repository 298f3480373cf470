#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Makes every file of a release from this clone's commit, in out/release/VERSION: the Debian
# packages and the tarball for amd64 and for arm64 (scripts/package.sh, Release builds with
# LTO) and SHA256SUMS over them. VERSION is the project's one, from CMakeLists.txt; the change
# log must already hold its section. A clone with uncommitted changes is refused, so that the
# files can be made again, bit for bit, from the commit they name.
#   release.sh
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
version="$(sed -n 's/^project(KALVO VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")"
[[ -n "$version" ]] || { echo "release: no version in CMakeLists.txt" >&2; exit 1; }

if [[ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]]; then
    echo "release: commit or stash the changes first; a release is made from a commit" >&2
    exit 1
fi
if ! grep -q "^## \[$version\] - [0-9-]*$" "$root/CHANGELOG.md"; then
    echo "release: CHANGELOG.md has no section for $version" >&2
    exit 1
fi

architectures=(amd64 arm64)
out="$root/out/release/$version"
rm -rf "$out"
mkdir -p "$out"

for arch in "${architectures[@]}"; do
    echo "== $version for $arch, $(date -u +%H:%M:%S)"
    packages="$root/out/packages"
    "$root/scripts/package.sh" --arch "$arch"
    cp "$packages/kalvo_${version}_$arch.deb" "$packages/python3-kalvo_${version}_$arch.deb" \
        "$packages/kalvo-$version-linux-$arch.tar.gz" "$out/"
done

(cd "$out" && sha256sum -- *.deb *.tar.gz > SHA256SUMS)
echo "release: $out, from commit $(git -C "$root" rev-parse --short HEAD)"
cat "$out/SHA256SUMS"
