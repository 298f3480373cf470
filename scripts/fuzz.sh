#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Builds the libFuzzer targets (clang-14, ASan, UBSan) in build/fuzz, replays the inputs that
# once broke them, then fuzzes each target: fuzz.sh [SECONDS_PER_TARGET], 600 by default.
# The corpora grow in build/fuzz/corpus/ from one run to the next; an input that breaks a
# target is written to build/fuzz/crashes/ and belongs in tests/fuzz/regressions/TARGET/.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-600}"
fuzz="$root/build/fuzz"
targets=(state parameter_text)

mkdir -p "$root/build"
"$root/scripts/build.sh" build/fuzz "$(printf 'kalvo_fuzz_%s,' "${targets[@]}")" \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-gline-tables-only -DKALVO_ENABLE_LTO=OFF \
    -DKALVO_SANITIZE=fuzzer-no-link,address,undefined

python3 "$root/tests/fuzz/make_seeds.py" "$fuzz/seeds"
export UBSAN_OPTIONS=print_stacktrace=1

for target in "${targets[@]}"; do
    fuzzer="$fuzz/kalvo_fuzz_$target"
    regressions="$root/tests/fuzz/regressions/$target"
    corpus="$fuzz/corpus/$target"
    mkdir -p "$corpus" "$fuzz/crashes"

    if compgen -G "$regressions/*" > /dev/null; then
        "$fuzzer" "$regressions"/* 2>&1 | tail -n 1
    fi

    echo "fuzz: $target for ${seconds}s"
    "$fuzzer" "$corpus" "$fuzz/seeds/$target" \
        -dict="$root/tests/fuzz/$target.dict" -max_total_time="$seconds" -timeout=10 \
        -artifact_prefix="$fuzz/crashes/$target-" -print_final_stats=1 2> "$fuzz/$target.log" \
        || { tail -n 60 "$fuzz/$target.log"; exit 1; }
    grep -E "stat::number_of_executed_units|stat::new_units_added" "$fuzz/$target.log"
done
