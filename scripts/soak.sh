#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Long runs in a real host, not run by CI: soak.sh [SECONDS] [EDITOR_CYCLES] (SECONDS 0: no soak)
#   The soak: sixteen KALVO LV2 instances in one JACK client on a dummy server at 48 kHz,
#   period 64, each playing music, AMOUNT and MODE jumping at random, one editor open under
#   Xvfb, for SECONDS (1800 by default). Beside it, on a second dummy server, the same run of
#   sixteen instances of a trivial plug-in (the LV2 example amplifier, its gain moving), so
#   that both see the same machine load and an xrun KALVO causes shows as a difference.
#   The editor cycles: then, if EDITOR_CYCLES is given, KALVO's editor opened and closed that
#   many times in each format while four instances play and move.
# Every line the hosts print is in build/soak/; the exit status is not 0 when an output went
# non-finite or beyond its ceiling, or a host failed.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-1800}"
editor_cycles="${2:-0}"
build="$root/build/test"
logs="$root/build/soak"
rate=48000
period=64
trivial_bundle=/usr/lib/lv2/eg-amp.lv2
# The wet sum is clipped to 1 and the dry part follows the clip's level (below 1); the
# oversampler's filters overshoot a little.
kalvo_ceiling=2

mkdir -p "$root/build" "$logs"
"$root/scripts/build.sh" build/test Kalvo_LV2,Kalvo_VST3,kalvo_soak_host -DCMAKE_BUILD_TYPE=Release -DKALVO_ENABLE_LTO=OFF

host="$build/kalvo_soak_host_artefacts/Release/kalvo_soak_host"
kalvo_lv2="$build/Kalvo_artefacts/Release/LV2/KALVO.lv2"
kalvo_vst3="$build/Kalvo_artefacts/Release/VST3/KALVO.vst3"

# Everything started here runs in a session of its own and is stopped, with whatever it
# started in turn, on the way out, however the script ends.
started=()
stop_started() {
    for pid in "${started[@]}"; do
        kill -- "-$pid" 2> /dev/null || true
        wait "$pid" 2> /dev/null || true
    done
}
trap stop_started EXIT

# start_server NAME: a JACK dummy server of this machine's own (JACK talks over local sockets only).
start_server() {
    setsid jackd --no-realtime -n "$1" -d dummy -r "$rate" -p "$period" > "$logs/$1.log" 2>&1 &
    started+=($!)
}

# soak_host NAME ARGS...: the soak host on server NAME under its own virtual display, in the background.
soak_host() {
    local name="$1"
    shift
    setsid xvfb-run -a -s "-screen 0 1280x1024x24" "$host" --server="$name" "$@" > "$logs/$name.out" 2>&1 &
    started+=($!)
}

export JACK_NO_AUDIO_RESERVATION=1
# A private HOME keeps bundles installed in ~/.lv2 out of the host's search.
export HOME="$logs/home"
mkdir -p "$HOME"

status=0

if ((seconds > 0)); then
    kalvo_server="kalvo-soak-$$"
    trivial_server="trivial-soak-$$"
    start_server "$kalvo_server"
    start_server "$trivial_server"

    echo "soak: ${seconds}s, KALVO on $kalvo_server and the trivial plug-in on $trivial_server; logs in $logs"
    soak_host "$kalvo_server" --format=LV2 --bundle="$kalvo_lv2" --seconds="$seconds" \
        --automate=Amount,Mode --ceiling="$kalvo_ceiling" --editor
    kalvo_pid=$!
    soak_host "$trivial_server" --format=LV2 --bundle="$trivial_bundle" --seconds="$seconds" --automate=Gain
    trivial_pid=$!

    wait "$kalvo_pid" || status=1
    wait "$trivial_pid" || status=1
    grep -H -E "^(soak|summary|t [0-9]+ s):" "$logs/$kalvo_server.out" "$logs/$trivial_server.out" || true
fi

for format in LV2 VST3; do
    ((editor_cycles > 0)) || break
    bundle="$kalvo_lv2"
    [[ "$format" == VST3 ]] && bundle="$kalvo_vst3"
    name="editor-$format-$$"
    start_server "$name"
    soak_host "$name" --format="$format" --bundle="$bundle" --instances=4 --editor-cycles="$editor_cycles" \
        --automate=Amount,Mode --ceiling="$kalvo_ceiling"
    wait $! || status=1
    grep -H -E "^(soak|summary|editor)" "$logs/$name.out" || true
done

[[ $status == 0 ]] && echo "soak: every output finite and within its ceiling" || echo "soak: FAILED, see $logs"
exit $status
