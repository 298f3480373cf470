#!/usr/bin/env bash
# Sets up everything, builds the test configurations and runs every test.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
mkdir -p "$root/build"

# The in-process tests and the hosted VST3 and LV2 (their wrappers included) under
# AddressSanitizer and UndefinedBehaviorSanitizer, JUCE included.
echo "== in-process and host tests under ASan and UBSan"
"$root/scripts/build.sh" build/asan kalvo_tests,kalvo_host_tests \
    -DCMAKE_BUILD_TYPE=Release -DKALVO_ENABLE_LTO=OFF -DKALVO_SANITIZE=address,undefined
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
xvfb-run -a -s "-screen 0 1280x1024x24" "$root/build/asan/kalvo_tests" --gtest_brief=1
HOME="$root/build/asan/host-test-home" xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$root/build/asan/kalvo_host_tests_artefacts/Release/kalvo_host_tests" --gtest_brief=1
unset ASAN_OPTIONS UBSAN_OPTIONS

# One processor shared by audio, message and state threads, under ThreadSanitizer.
echo "== threads under TSan"
"$root/scripts/build.sh" build/tsan kalvo_concurrency_tests \
    -DCMAKE_BUILD_TYPE=Release -DKALVO_ENABLE_LTO=OFF -DKALVO_SANITIZE=thread
TSAN_OPTIONS=halt_on_error=1 "$root/build/tsan/kalvo_concurrency_tests" --gtest_brief=1

# A short fuzz run per target; scripts/fuzz.sh without an argument runs longer.
echo "== fuzzers"
"$root/scripts/fuzz.sh" 60

echo "== every test"
"$root/scripts/build.sh" build/test all -DCMAKE_BUILD_TYPE=Release -DKALVO_ENABLE_LTO=OFF

# A virtual X display for anything that opens a window.
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$root/build/test" --output-on-failure --parallel "$(nproc)"
