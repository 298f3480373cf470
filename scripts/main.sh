#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Sets up everything, builds the Release plug-ins and tools (with LTO; the benchmarks are
# left to their own command, see docs/benchmarks.md), then renders a synthesised clip through every
# mode into out/demo with an overview picture, and measures KALVO's curves into
# out/measurements.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build-release.sh" all

artefacts="$root/build/release/Kalvo_artefacts/Release"
echo
echo "KALVO plug-ins:"
echo "  VST3:       $artefacts/VST3/KALVO.vst3"
echo "  LV2:        $artefacts/LV2/KALVO.lv2"
echo "  Standalone: $artefacts/Standalone/KALVO"
echo "Install them into ~/.vst3 and ~/.lv2 with scripts/install-plugins.sh"
echo "Python package kalvo: PYTHONPATH=$root/build/release/python /usr/bin/python3"
echo
echo "Rendering the demo clip through every mode:"
"$root/build/release/kalvo-demo" "$root/out/demo"
echo "Look at $root/out/demo/overview.png, then listen to the WAVs beside it."
echo
echo "Measuring KALVO's curves:"
"$root/build/release/kalvo-measure" "$root/out/measurements"
/usr/bin/python3 "$root/tools/measure/plot_measurements.py" "$root/out/measurements"
echo "Look at the PNG pictures in $root/out/measurements; the CSV files beside them hold the numbers."
