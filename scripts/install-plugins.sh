#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Builds the Release VST3, LV2 and CLAP plug-ins (nothing if scripts/main.sh built them already)
# and copies them into ~/.vst3, ~/.lv2 and ~/.clap.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build-release.sh" Kalvo_VST3,Kalvo_LV2,Kalvo_CLAP

artefacts="$root/build/release/Kalvo_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$HOME/.clap"
rm -rf "$HOME/.vst3/KALVO.vst3" "$HOME/.lv2/KALVO.lv2" "$HOME/.clap/KALVO.clap"
cp -r "$artefacts/VST3/KALVO.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/KALVO.lv2" "$HOME/.lv2/"
cp "$artefacts/CLAP/KALVO.clap" "$HOME/.clap/"
echo "Installed $HOME/.vst3/KALVO.vst3, $HOME/.lv2/KALVO.lv2 and $HOME/.clap/KALVO.clap"
