#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Tries the Debian packages built here in a Debian 13 root file system: apt installs kalvo,
# its kalvo-render writes the same bytes as this machine's, Debian 13's lv2file and jalv run
# the installed LV2, Ardour 8 makes, saves, reopens and exports a session with each format
# and shows both editors in its GUI at 100, 150 and 200 %, the tests' CLAP host plays Debian's
# lsp-plugins-clap and the installed CLAP, and Qtractor's plug-in scanner lists the CLAP.
#   test-debian13.sh [BUILD_FOLDER]
# BUILD_FOLDER (default build/test) must be built already; its packages are made into it.
# The root comes from scripts/debian13-root.sh. Whatever the outcome, the processes started
# in it are stopped, its mounts undone and kalvo and Qtractor removed again.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build/test}" && pwd)"
work="$build/debian13"
chroot_dir="$("$root/scripts/debian13-root.sh")"

in_root() {
    chroot "$chroot_dir" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"
}

mounts=()
mount_in_root() {
    local target="$chroot_dir$1"
    shift
    mount "$@" "$target"
    mounts=("$target" "${mounts[@]}")
}

leave_root() {
    local pid
    for pid in /proc/[0-9]*; do
        if [[ "$(readlink "$pid/root" 2>/dev/null)" == "$chroot_dir" ]]; then
            kill -9 "${pid#/proc/}" 2>/dev/null || true
        fi
    done
    if [[ -x "$chroot_dir/usr/bin/dpkg" ]] && in_root dpkg-query -W kalvo > /dev/null 2>&1; then
        in_root dpkg --purge kalvo > /dev/null || true
    fi
    if [[ -x "$chroot_dir/usr/bin/dpkg" ]] && in_root dpkg-query -W qtractor > /dev/null 2>&1; then
        in_root apt-get purge -y -q --autoremove qtractor > /dev/null 2>&1 || true
    fi
    local target
    for target in "${mounts[@]}"; do
        umount -l "$target" || true
    done
    rm -rf "$chroot_dir/tmp/kalvo"
}
trap leave_root EXIT

mount_in_root /proc -t proc proc
mount_in_root /sys --bind /sys
mount_in_root /dev --bind /dev
# JACK's shared memory, apart from this machine's.
mount_in_root /dev/shm -t tmpfs tmpfs

# The packages, made from the build folder as scripts/package.sh makes them.
rm -rf "$work"
mkdir -p "$work"
"$root/scripts/package.sh" "$build" "$work/packages" > "$work/package.log" 2>&1 || { cat "$work/package.log"; exit 1; }

inside=/tmp/kalvo
mkdir -p "$chroot_dir$inside"
deb="$(cd "$work/packages" && echo kalvo_*.deb)"
cp -r "$root/tests" "$work/packages/$deb" "$build/kalvo_lv2_port_host" "$build/kalvo-snapshot" \
    "$build/kalvo_host_tests_artefacts/Release/kalvo_host_tests" "$chroot_dir$inside/"
# The art's geometry, which the editor pictures are checked with.
mkdir -p "$chroot_dir$inside/lookandfeel"
cp "$root/lookandfeel/Geometry.h" "$chroot_dir$inside/lookandfeel/"

echo "debian13: apt installs the kalvo package"
in_root dpkg --purge kalvo > /dev/null 2>&1 || true
if ! in_root apt-get install -y -q --no-install-recommends "$inside/$deb" > "$work/apt.log" 2>&1; then
    # The archive may have moved on since the root was made.
    in_root apt-get update -q > /dev/null
    in_root apt-get install -y -q --no-install-recommends "$inside/$deb" > "$work/apt.log" 2>&1 \
        || { cat "$work/apt.log"; exit 1; }
fi

echo "debian13: the installed kalvo-render writes the same bytes as this machine's"
in_root python3 - "$inside/in.wav" <<'EOF'
import sys
import numpy as np
import soundfile
frames = np.arange(2 * 30000, dtype=np.float64).reshape(-1, 2)
soundfile.write(sys.argv[1], 0.4 * np.sin(frames * [0.031, 0.0047]) * np.cos(frames * 0.0003), 48000, "PCM_24")
EOF
"$build/kalvo-render" "$chroot_dir$inside/in.wav" "$work/here.wav" --mode perc --amount 0.7 --quiet
in_root kalvo-render "$inside/in.wav" "$inside/there.wav" --mode perc --amount 0.7 --quiet
cmp "$work/here.wav" "$chroot_dir$inside/there.wav"

echo "debian13: lv2file and the LV2 port host run the installed LV2"
in_root python3 "$inside/tests/lv2/test_external_hosts.py" /usr/lib/lv2 /usr/bin/kalvo-render "$inside/kalvo_lv2_port_host" \
    "$inside/tests/lv2/states/kalvo-0.1.0-ardour"

echo "debian13: Ardour 8 round trips, jalv plays the saved state"
for format in LV2 VST3; do
    bundle=/usr/lib/lv2/KALVO.lv2
    [[ "$format" == VST3 ]] && bundle=/usr/lib/vst3/KALVO.vst3
    in_root env KALVO_ARDOUR=ardour8 python3 "$inside/tests/ardour/test_ardour_round_trip.py" "$format" "$bundle" \
        /usr/bin/kalvo-render
done

echo "debian13: Ardour 8 shows the installed editors at its GUI scales"
in_root env KALVO_ARDOUR=ardour8 python3 "$inside/tests/ardour/test_ardour_editor_scale.py" /usr/lib/lv2/KALVO.lv2 \
    /usr/lib/vst3/KALVO.vst3 "$inside/kalvo-snapshot"

echo "debian13: the tests' CLAP host plays a third party's CLAP (Debian's lsp-plugins-clap) and the installed KALVO.clap"
in_root env HOME="$inside" KALVO_THIRD_PARTY_CLAP=/usr/lib/clap/lsp-plugins.clap \
    KALVO_THIRD_PARTY_CLAP_ID=in.lsp-plug.compressor_stereo KALVO_CLAP_BINARY=/usr/lib/clap/KALVO.clap \
    KALVO_RENDER_BINARY=/usr/bin/kalvo-render "$inside/kalvo_host_tests" --gtest_brief=1 \
    --gtest_filter='Rates/ThirdPartyClapTest.*:ClapPluginTest.*:Rates/ClapAudioTest.*-*Editor*'

echo "debian13: Qtractor's plug-in scanner lists the installed KALVO.clap: stereo, two parameters, an editor"
# Installed from the root's cache only now: with it, Ardour 8's export writes nothing.
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends --no-download qtractor \
    > "$work/qtractor.log" 2>&1 || { cat "$work/qtractor.log"; exit 1; }
scanner="$(in_root dpkg -L qtractor | grep '/qtractor_plugin_scan$')"
scanned="$(echo CLAP:/usr/lib/clap/KALVO.clap | in_root "$scanner" 2>/dev/null)"
echo "$scanned"
[[ "$scanned" == "CLAP|KALVO|2:2|0:0|2:0|GUI,"*"|/usr/lib/clap/KALVO.clap|0|"* ]]
