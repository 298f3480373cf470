#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Builds the libFuzzer targets (the release's clang, ASan, UBSan) in build/fuzz, replays the
# inputs that once broke them, then fuzzes the targets side by side, one process each:
# fuzz.sh [SECONDS_PER_TARGET [TARGET...]], 600 s by default, every target by default (one
# target alone continues its corpus where a side-by-side run left it).
# The corpora grow in build/fuzz/corpus/ from one run to the next; an input that breaks a
# target is written to build/fuzz/crashes/ and belongs in tests/fuzz/regressions/TARGET/.
# Each target's log, every line stamped with the seconds since its start, is
# build/fuzz/TARGET.log; the summary gives executions, their rate, the corpus size and when
# the last new coverage was found.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/platform.sh"
seconds="${1:-600}"
fuzz="$root/build/fuzz"
targets=(state parameter_text)
if (($# > 1)); then
    targets=("${@:2}")
fi

mkdir -p "$root/build"
"$root/scripts/build.sh" build/fuzz "$(printf 'kalvo_fuzz_%s,' "${targets[@]}")" \
    -DCMAKE_C_COMPILER="clang-$kalvo_clang_version" -DCMAKE_CXX_COMPILER="clang++-$kalvo_clang_version" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-gline-tables-only -DKALVO_ENABLE_LTO=OFF \
    -DKALVO_SANITIZE=fuzzer-no-link,address,undefined

python3 "$root/tests/fuzz/make_seeds.py" "$fuzz/seeds"
export UBSAN_OPTIONS=print_stacktrace=1

# explore TARGET: fuzzes one target for the given time, its log lines stamped with seconds.
explore() {
    local target="$1"
    local started=$SECONDS
    "$fuzz/kalvo_fuzz_$target" "$fuzz/corpus/$target" "$fuzz/seeds/$target" \
        -dict="$root/tests/fuzz/$target.dict" -max_total_time="$seconds" -timeout=10 \
        -artifact_prefix="$fuzz/crashes/$target-" -print_final_stats=1 2>&1 \
        | while IFS= read -r line; do printf '%6d %s\n' $((SECONDS - started)) "$line"; done > "$fuzz/$target.log"
}

mkdir -p "$fuzz/crashes"
pids=()

for target in "${targets[@]}"; do
    regressions="$root/tests/fuzz/regressions/$target"
    mkdir -p "$fuzz/corpus/$target"

    if compgen -G "$regressions/*" > /dev/null; then
        "$fuzz/kalvo_fuzz_$target" "$regressions"/* 2>&1 | tail -n 1
    fi

    echo "fuzz: $target for ${seconds}s"
    explore "$target" &
    pids+=($!)
done

status=0

for i in "${!targets[@]}"; do
    target="${targets[$i]}"
    log="$fuzz/$target.log"

    if ! wait "${pids[$i]}"; then
        tail -n 60 "$log"
        status=1
        continue
    fi

    executions="$(grep -oP 'stat::number_of_executed_units:\s*\K\d+' "$log")"
    rate="$(grep -oP 'stat::average_exec_per_sec:\s*\K\d+' "$log")"
    last_new="$(grep -E '^ *[0-9]+ #[0-9]+[[:space:]]+NEW ' "$log" | tail -n 1 | awk '{ print $1 }')"
    echo "fuzz: $target: $executions executions, $rate a second, corpus of $(find "$fuzz/corpus/$target" -type f | wc -l) inputs, last new coverage at ${last_new:-0} s of $seconds"
done

exit $status
