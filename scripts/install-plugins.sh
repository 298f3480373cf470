#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Builds the Release VST3 and LV2 plug-ins (nothing if scripts/main.sh built them already)
# and copies their bundles into ~/.vst3 and ~/.lv2.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build-release.sh" Kalvo_VST3,Kalvo_LV2

artefacts="$root/build/release/Kalvo_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/KALVO.vst3" "$HOME/.lv2/KALVO.lv2"
cp -r "$artefacts/VST3/KALVO.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/KALVO.lv2" "$HOME/.lv2/"
echo "Installed $HOME/.vst3/KALVO.vst3 and $HOME/.lv2/KALVO.lv2"
