#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Configures and builds one build folder: build.sh FOLDER TARGETS [cmake options...]
# TARGETS is "all" or a comma-separated list of targets.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$root/$1"
targets="$2"
shift 2

cmake -S "$root" -B "$build_dir" -G Ninja "$@" > "$build_dir.configure.log" 2>&1 \
    || { cat "$build_dir.configure.log"; exit 1; }

if [[ "$targets" == all ]]; then
    cmake --build "$build_dir" --parallel "$(nproc)"
else
    cmake --build "$build_dir" --parallel "$(nproc)" --target ${targets//,/ }
fi
