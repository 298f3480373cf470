#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Packages KALVO for Linux with CPack: the Debian packages kalvo and python3-kalvo and a
# tarball of both, from a built folder.
#   package.sh [BUILD_FOLDER [OUTPUT_FOLDER]]
# Without a folder it sets up and builds the Release plug-ins (build/release, with LTO); a
# folder given must be configured already, and what is packaged is brought up to date in it.
# The packages go to OUTPUT_FOLDER (default out/packages); the Debian packages are checked
# with lintian, and any error stops the script.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if (($# == 0)); then
    "$root/scripts/build-release.sh" all
fi

build="$(cd "${1:-$root/build/release}" && pwd)"
# Everything the install rules name, so whatever is installed ships.
cmake --build "$build" > /dev/null
mkdir -p "${2:-$root/out/packages}"
out="$(cd "${2:-$root/out/packages}" && pwd)"

cpack --config "$build/CPackConfig.cmake" -B "$out" > "$out/cpack.log" || { cat "$out/cpack.log"; exit 1; }
rm -rf "$out/_CPack_Packages"
for package in "$out"/{kalvo,python3-kalvo}_*.deb "$out"/kalvo-*.tar.gz; do
    echo "$package: $(du -h "$package" | cut -f1)"
done

# lintian's errors stop the package; its warnings and notes are shown.
if ! lintian -I --tag-display-limit 0 "$out"/{kalvo,python3-kalvo}_*.deb; then
    echo "package: lintian reports errors" >&2
    exit 1
fi
