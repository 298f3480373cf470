#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# KALVO for Windows x64 as a producer downloads it, from a folder cross-built for Windows
# (scripts/package.sh --arch windows runs it): KALVO-VERSION-windows-x64.zip, holding the
# VST3 bundle, KALVO.exe, kalvo-render.exe, the licences and a short read-me, and
# KALVO-VERSION-windows-x64-setup.exe, an NSIS installer of the same files
# (packaging/windows/KALVO.nsi). Both are the same bytes from the same commit: every file is
# dated at the last commit and the installer keeps no file times.
#   package-windows.sh BUILD_FOLDER OUTPUT_FOLDER
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "$1" && pwd)"
out="$(cd "$2" && pwd)"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
name="KALVO-$version-windows-x64"
artefacts="$build/Kalvo_artefacts/Release"
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}"

stage="$out/$name"
rm -rf "$stage"
mkdir -p "$stage"
cp -r "$artefacts/VST3/KALVO.vst3" "$artefacts/Standalone/KALVO.exe" "$build/kalvo-render.exe" "$stage/"
cp "$root/packaging/windows/README.txt" "$stage/"

# KALVO's copyright file with its licences' texts, then the copyright files of what the Windows
# build links in besides: MinGW-w64's runtime and GCC's, libsndfile, libpng, libjpeg and zlib.
windows_deps="$root/.deps/windows"
"$root/packaging/complete-copyright.sh" "$root/packaging/copyright" \
    "$root/.deps/juce/usr/share/doc/juce-modules-source/copyright" "$stage/LICENSE.txt"
package_of() {
    case "$1" in
        */debian/copyright) basename "$(dirname "$(dirname "$1")")" ;;
        *) basename "$(dirname "$1")" ;;
    esac
}
for copyright in /usr/share/doc/gcc-mingw-w64-base/copyright \
    "$windows_deps"/mingw-w64/usr/share/doc/{mingw-w64-common,libz-mingw-w64-dev}/copyright \
    "$windows_deps"/sources/*/*/debian/copyright; do
    printf '\n\n==== %s ====\n\n' "$(package_of "$copyright")" >> "$stage/LICENSE.txt"
    cat "$copyright" >> "$stage/LICENSE.txt"
done
# Windows' own line ends in the texts, for Notepad.
sed -i 's/$/\r/' "$stage/README.txt" "$stage/LICENSE.txt"

find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
rm -f "$out/$name.zip" "$out/$name-setup.exe"
(cd "$out" && find "$name" -type f | LC_ALL=C sort | TZ=UTC zip -q -X -D -@ "$name.zip")
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$out/$name-setup.exe" \
    "$root/packaging/windows/KALVO.nsi"
rm -rf "$stage"

for package in "$out/$name.zip" "$out/$name-setup.exe"; do
    echo "$package: $(du -h "$package" | cut -f1)"
done
