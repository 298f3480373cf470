#!/usr/bin/env bash
# Packages KALVO for Linux: a Debian package and a tarball, from a built folder.
#   package.sh [BUILD_FOLDER [OUTPUT_FOLDER]]
# Without a folder it sets up and builds the Release plug-ins (build/release, with LTO); a
# folder given must be configured already, and what is packaged is brought up to date in it.
# The packages go to OUTPUT_FOLDER (default out/packages); the Debian package is checked
# with lintian, and any error stops the script.
set -euo pipefail
trap 'echo "package: failed at line $LINENO: $BASH_COMMAND" >&2' ERR

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
package=kalvo

if (($# == 0)); then
    "$root/scripts/setup.sh"
    mkdir -p "$root/build"
    "$root/scripts/build.sh" build/release all -DCMAKE_BUILD_TYPE=Release -DKALVO_BUILD_TESTS=OFF
fi

build="$(cd "${1:-$root/build/release}" && pwd)"
cmake --build "$build" --target Kalvo_VST3 Kalvo_LV2 Kalvo_Standalone kalvo_render kalvo_python > /dev/null
mkdir -p "${2:-$root/out/packages}"
out="$(cd "${2:-$root/out/packages}" && pwd)"

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
arch="$(dpkg --print-architecture)"
# Reproducible dates: the last commit's, or now outside a checkout.
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
stage="$work/$package"

# The install rules (cmake/Packaging.cmake) lay the files out under /usr.
DESTDIR="$stage" cmake --install "$build" --prefix /usr > "$work/install.log"

# Debian's rules for what a package ships: stripped binaries, shared objects not
# executable, plain permissions.
while IFS= read -r -d '' file; do
    if file -b "$file" | grep -q '^ELF'; then
        strip --strip-unneeded --remove-section=.comment --remove-section=.note "$file"
    fi
done < <(find "$stage" -type f -print0)
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$stage/usr/bin/"*

# Runtime dependencies from the libraries the binaries link...
elves=()
while IFS= read -r -d '' file; do
    file -b "$file" | grep -q '^ELF' && elves+=("$file")
done < <(find "$stage" -type f -print0)

mkdir -p "$work/shlibs/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package" "$package" > "$work/shlibs/debian/control"
linked="$(cd "$work/shlibs" && dpkg-shlibdeps -O "${elves[@]}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')"

# ...and from those the framework opens at run time (the X11 client libraries): their
# names are in the binaries but not among the linked ones; dpkg knows their packages.
# The filters read to the end: under pipefail, a reader that quits early fails the
# pipeline whenever the writer is still writing (SIGPIPE).
needed="$(objdump -p "${elves[@]}" | awk '$1 == "NEEDED" { print $2 }' | sort -u)"
opened=()
for soname in $(strings "${elves[@]}" | grep -E '^lib[A-Za-z0-9_+-]+\.so\.[0-9]+$' | sort -u | comm -23 - <(echo "$needed")); do
    path="$(ldconfig -p | awk -v lib="$soname" '$1 == lib && /x86-64/ && !path { path = $NF } END { print path }')"
    if [[ -n "$path" ]]; then
        opened+=("$(dpkg -S "$path" "$(readlink -f "$path")" 2>/dev/null | awk -F: 'NR == 1 { print $1 }' || true)")
    else
        echo "package: $soname, which the programs open, is not installed here" >&2
        exit 1
    fi
done
# The Python package is built for Debian 12's python3 and needs numpy; Dask is for kalvo.distributed.
depends="$linked, python3 (>= 3.11), python3 (<< 3.12), python3-numpy"
if ((${#opened[@]})); then
    depends="$depends, $(printf '%s\n' "${opened[@]}" | sort -u | paste -sd, | sed 's/,/, /g')"
fi

# Documents Debian asks for: compressed manual pages, copyright and a compressed changelog.
gzip -9n "$stage/usr/share/man/man1/"*.1
doc="$stage/usr/share/doc/$package"
install -m 0644 "$root/packaging/copyright" "$doc/copyright"
cat > "$work/changelog" <<EOF
$package ($version) unstable; urgency=medium

  * Packaged from the sources.

 -- KALVO Audio <packages@kalvo-audio.invalid>  $(date -R -u -d "@$SOURCE_DATE_EPOCH")
EOF
gzip -9n -c "$work/changelog" > "$doc/changelog.gz"
chmod 0644 "$doc/changelog.gz"

mkdir -p "$stage/DEBIAN"
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/md5sums"
cat > "$stage/DEBIAN/control" <<EOF
Package: $package
Version: $version
Architecture: $arch
Maintainer: KALVO Audio <packages@kalvo-audio.invalid>
Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)
Depends: $depends
Suggests: python3-distributed
Section: sound
Priority: optional
Description: three-band saturating compressor (VST3, LV2 and Standalone)
 KALVO splits the signal into three bands, compresses and saturates each
 with a character chosen by its mode (Vocal, Perc, Bass, Pad or Extra),
 and blends the result with the dry signal by one AMOUNT control.
 .
 This package holds the VST3 and LV2 plug-ins, the Standalone app (kalvo),
 kalvo-render, which renders audio files through KALVO offline, and the
 Python package kalvo, for numpy arrays and Dask clusters.
EOF

deb="$out/${package}_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" > /dev/null
echo "$deb: $(du -h "$deb" | cut -f1)"

# lintian's errors stop the package; its warnings are shown.
if ! lintian --tag-display-limit 0 "$deb"; then
    echo "package: lintian reports errors" >&2
    exit 1
fi

# The tarball: the two bundles, the Standalone, kalvo-render, the Python package, the font
# licence, INSTALL.
name="$package-$version-linux-$arch"
tree="$work/$name"
mkdir -p "$tree"
cp -r "$stage/usr/lib/vst3/KALVO.vst3" "$stage/usr/lib/lv2/KALVO.lv2" "$tree/"
# In its own folder: the package's name is the Standalone's.
mkdir "$tree/python"
cp -r "$stage/usr/lib/python3/dist-packages/kalvo" "$tree/python/"
cp "$stage/usr/bin/kalvo" "$stage/usr/bin/kalvo-render" "$doc/BlackOpsOne-OFL.txt" "$tree/"
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@DEPENDS@/$depends/" "$root/packaging/INSTALL" > "$tree/INSTALL"
tarball="$out/$name.tar.gz"
tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner -C "$work" -czf "$tarball" "$name"
echo "$tarball: $(du -h "$tarball" | cut -f1)"
