#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Fetches the brand font "Black Ops One" (SIL Open Font License) from its npm package and
# converts its WOFF to the TrueType file the build embeds. Idempotent: with the font in
# place it downloads nothing.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
version="5.3.0"
font_dir="$root/.deps/fonts"
ttf="$font_dir/BlackOpsOne-Regular.ttf"
stamp="$font_dir/.fetched-$version"

if [[ -f "$stamp" && -f "$ttf" ]]; then
    exit 0
fi

if ! command -v npm >/dev/null; then
    echo "fetch-font: installing npm"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends npm
fi

echo "fetch-font: fetching @fontsource/black-ops-one@$version"
rm -rf "$font_dir"
mkdir -p "$font_dir"
(cd "$font_dir" && npm pack --silent "@fontsource/black-ops-one@$version" >/dev/null)
tar -xzf "$font_dir/fontsource-black-ops-one-$version.tgz" -C "$font_dir"

# Debian's interpreter, which has python3-fonttools, whatever python3 is first on PATH.
# The Latin subset holds every glyph the window shows; WOFF only wraps the TrueType tables.
/usr/bin/python3 - "$font_dir/package/files/black-ops-one-latin-400-normal.woff" "$ttf" <<'PY'
import sys
from fontTools.ttLib import TTFont

# Keep the font's own timestamp so every set-up embeds the same bytes.
font = TTFont(sys.argv[1], recalcTimestamp=False)
font.flavor = None
font.save(sys.argv[2])
PY

touch "$stamp"
