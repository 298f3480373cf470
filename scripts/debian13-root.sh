#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Makes, on first use, the Debian 13 root file system that scripts/test-debian13.sh tries the
# packages in, and prints its folder. It is kept in KALVO_ROOTS (default /var/cache/kalvo),
# named by its package list, so that a changed list makes a new one and a warm run costs
# nothing. A second call waits for one that is making it (scripts/test.sh starts it early,
# in the background, as it needs only the network and the disk).
set -euo pipefail

suite=trixie
mirror=http://deb.debian.org/debian
# The hosts the checks run, what the checks' Python needs, and a private display for Ardour's GUI
# with windows found and captured.
root_packages=(ardour jalv lv2file jackd2 jack-example-tools lilv-utils lsp-plugins-clap python3 python3-numpy
    python3-soundfile xvfb xauth x11-utils xdotool python3-pil)
# Downloaded only, for the stage to install from the root's own cache after the Ardour checks
# and purge again: with Qtractor installed, Ardour 8's export writes nothing.
later_packages=(qtractor)
roots="${KALVO_ROOTS:-/var/cache/kalvo}"
key="$(printf '%s\n' "$suite" minbase "${root_packages[@]}" later "${later_packages[@]}" | sha1sum | cut -c1-12)"
chroot_dir="$roots/debian13-$key"

mkdir -p "$roots"
exec 9> "$roots/.lock"
flock 9

if [[ ! -f "$chroot_dir/.complete" ]]; then
    echo "debian13: making the root file system $chroot_dir" >&2
    # Roots of other package lists are stale.
    rm -rf "$roots"/debian13-*
    log="$roots/debootstrap.log"
    debootstrap --variant=minbase "$suite" "$chroot_dir.partial" "$mirror" > "$log" 2>&1 \
        || { tail -20 "$log" >&2; exit 1; }
    # apt, unlike debootstrap, resolves the packages' alternatives (a D-Bus session bus, say);
    # its lists stay for the kalvo package's dependencies.
    echo "deb $mirror $suite main" > "$chroot_dir.partial/etc/apt/sources.list"
    chroot "$chroot_dir.partial" apt-get update -q >> "$log" 2>&1
    chroot "$chroot_dir.partial" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends "${root_packages[@]}" >> "$log" 2>&1 \
        || { tail -20 "$log" >&2; exit 1; }
    chroot "$chroot_dir.partial" apt-get clean
    chroot "$chroot_dir.partial" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends --download-only "${later_packages[@]}" >> "$log" 2>&1 \
        || { tail -20 "$log" >&2; exit 1; }
    touch "$chroot_dir.partial/.complete"
    mv "$chroot_dir.partial" "$chroot_dir"
fi
echo "$chroot_dir"
