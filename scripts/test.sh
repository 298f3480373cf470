#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Sets up everything, builds the test configurations and runs every test. The plain tree runs
# first, so an ordinary failure shows early; the sanitizer trees follow and reuse its art.
# Each stage's wall time is printed as it ends, and all of them at the end.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/platform.sh"
stage_times=()

print_stage_times() {
    ((${#stage_times[@]})) && printf '== stage times\n' && printf '   %s\n' "${stage_times[@]}"
}
trap print_stage_times EXIT

# stage NAME COMMAND...: runs a command as one timed stage.
stage() {
    local name="$1" started=$SECONDS
    shift
    echo "== $name"
    "$@"
    stage_times+=("$(printf '%-34s %5d s' "$name" $((SECONDS - started)))")
    echo "== $name: $((SECONDS - started)) s"
}

# A virtual X display for anything that opens a window. Without -noreset the server resets
# whenever its last client leaves, and a test process connecting just then loses its
# connection (SIGPIPE).
with_display() {
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"
}

stage "set-up" "$root/scripts/setup.sh"
mkdir -p "$root/build"

# The Debian 13 root needs only the network and the disk, so it is made while the trees
# compile; its stage waits for it. A run that stops early stops it too.
if [[ "$kalvo_release" == bookworm ]]; then
    "$root/scripts/debian13-root.sh" > "$root/build/debian13-root.log" 2>&1 &
    debian13_root_maker=$!
    trap 'kill "$debian13_root_maker" 2>/dev/null || true; print_stage_times' EXIT
fi

release=(-DCMAKE_BUILD_TYPE=Release -DKALVO_ENABLE_LTO=OFF)
shared_art=(-DKALVO_PREBUILT_ART="$root/build/test/art")

stage "build: test" "$root/scripts/build.sh" build/test all "${release[@]}"
stage "run: every test" with_display \
    ctest --test-dir "$root/build/test" --output-on-failure --parallel "$(nproc)"

# KALVO's own sources compiled by clang too, so that an error only clang reports cannot pass:
# each file of the repository built with KALVO's strict warnings (-Werror) once, and the
# precompiled header they use, but neither the generated sources (the embedded art), JUCE's
# module sources nor any linking. Nothing here runs, so a build type of its own
# takes neither optimisation nor debug information.
compile_own_sources_with_clang() {
    local dir="$root/build/clang"
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_C_COMPILER="clang-$kalvo_clang_version" -DCMAKE_CXX_COMPILER="clang++-$kalvo_clang_version" \
        -DCMAKE_BUILD_TYPE=Check -DKALVO_ENABLE_LTO=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "${shared_art[@]}" \
        > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
    local objects
    objects="$(python3 -c '
import json, shlex, sys
files = {}
for entry in json.load(open(sys.argv[1])):
    if " -Werror " in entry["command"] and not entry["file"].startswith(sys.argv[2]):
        words = shlex.split(entry["command"])
        files.setdefault(entry["file"], words[words.index("-o") + 1])
print(" ".join(files.values()))' "$dir/compile_commands.json" "$dir/")"
    [[ -n "$objects" ]] || { echo "no own sources in $dir/compile_commands.json"; return 1; }
    cmake --build "$dir" --parallel "$(nproc)" --target $objects
}
stage "build: KALVO's sources with clang" compile_own_sources_with_clang

# The in-process tests, the look-and-feel, the VST3, LV2 and CLAP plug-ins (their wrappers included)
# and the fuzz targets' seeds and kept regressions under AddressSanitizer and
# UndefinedBehaviorSanitizer, JUCE included. The host tests load the instrumented plug-ins
# into build/test's host, with the sanitizers' runtimes loaded first, so that JUCE's hosting
# side is not compiled a second time with them.
stage "build: asan" "$root/scripts/build.sh" build/asan \
    kalvo_tests,kalvo_lookandfeel_tests,Kalvo_VST3,Kalvo_LV2,Kalvo_CLAP,kalvo_fuzz_replay_state,kalvo_fuzz_replay_parameter_text \
    "${release[@]}" "${shared_art[@]}" -DKALVO_SANITIZE=address,undefined

run_under_asan() {
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
    export LSAN_OPTIONS="suppressions=$root/tests/reliability/third-party-leaks.supp:print_suppressions=0"
    with_display "$root/build/asan/kalvo_tests" --gtest_brief=1
    with_display "$root/build/asan/kalvo_lookandfeel_tests" --gtest_brief=1
    local plugins="$root/build/asan/Kalvo_artefacts/Release"
    # The host's bypass at one block size: the plain run covers the others, and each case loads
    # two instrumented instances. The quick editor openings test the host's window handling,
    # which is not instrumented here; the slower openings cover the plug-ins' editors. The
    # editors at each scale need a larger screen than this display's (Editor.Scale has one).
    local subset="*:-*HostBypassTest*block1_*:*HostBypassTest*block512_*:*EditorClosedRightAfterOpening*:Hosts/HostedEditorScaleTest.*:Scales/ClapEditorTest.*"
    HOME="$root/build/asan/host-test-home" \
        KALVO_VST3_BINARY="$plugins/VST3/KALVO.vst3/Contents/$(uname -m)-linux/KALVO.so" \
        KALVO_LV2_BINARY="$plugins/LV2/KALVO.lv2/libKALVO.so" \
        KALVO_CLAP_BINARY="$plugins/CLAP/KALVO.clap" \
        with_display env LD_PRELOAD="$(gcc -print-file-name=libasan.so):$(gcc -print-file-name=libubsan.so)" \
        "$root/build/test/kalvo_host_tests_artefacts/Release/kalvo_host_tests" --gtest_brief=1 \
        --gtest_filter="$subset"
    ctest --test-dir "$root/build/asan" --output-on-failure -R '^FuzzReplay\.'
}
stage "run: asan" run_under_asan

# One processor shared by audio, message and state threads, under ThreadSanitizer.
stage "build: tsan" "$root/scripts/build.sh" build/tsan kalvo_concurrency_tests \
    "${release[@]}" "${shared_art[@]}" -DKALVO_SANITIZE=thread
stage "run: tsan" env TSAN_OPTIONS=halt_on_error=1 "$root/build/tsan/kalvo_concurrency_tests" --gtest_brief=1

# The packages built here, installed and hosted on the next Debian release.
if [[ "$kalvo_release" == bookworm ]]; then
    stage "Debian 13: the packages" "$root/scripts/test-debian13.sh" "$root/build/test"
fi

# KALVO for 64-bit ARM: cross-built, tested under qemu-user, compared with build/test.
stage "arm64: cross-build and test under qemu" "$root/scripts/test-arm64.sh"

# KALVO for Windows x64 (scripts/test-windows.sh, cross-built with MinGW-w64 and tested under
# Wine) is not a stage yet: cold, it alone takes most of the run's budget.
