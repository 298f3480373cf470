#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Fetches the brand font "Black Ops One" (SIL Open Font License) from its npm package and
# converts its WOFF to the TrueType file the build embeds. Idempotent: with the font in
# place it downloads nothing.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
version="5.3.0"
# The registry's own integrity value for that version, which npm would check too.
integrity="sha512-kDqkJFtvMErjajEeMXv6nyIW3t6UKb5usW+1/sQox9vA5q8dyMpAdAW9tU6+aIWo6xIQlatqNrfUlrBdJu6D4A=="
tarball="https://registry.npmjs.org/@fontsource/black-ops-one/-/black-ops-one-$version.tgz"
font_dir="$root/.deps/fonts"
ttf="$font_dir/BlackOpsOne-Regular.ttf"
stamp="$font_dir/.fetched-$version"

if [[ -f "$stamp" && -f "$ttf" ]]; then
    exit 0
fi

echo "fetch-font: fetching @fontsource/black-ops-one@$version"
rm -rf "$font_dir"
mkdir -p "$font_dir"

# The package's tarball straight from the registry: npm itself, with its hundreds of Debian
# packages, would only download and check this one file. Debian's interpreter, which has
# python3-fonttools, whatever python3 is first on PATH. The Latin subset holds every glyph
# the window shows; WOFF only wraps the TrueType tables.
/usr/bin/python3 - "$tarball" "$integrity" "package/files/black-ops-one-latin-400-normal.woff" "$ttf" <<'PY'
import base64, hashlib, io, sys, tarfile, urllib.request
from fontTools.ttLib import TTFont

url, integrity, member, ttf = sys.argv[1:]
with urllib.request.urlopen(url, timeout=60) as response:
    data = response.read()
algorithm, expected = integrity.split("-", 1)
if base64.b64encode(hashlib.new(algorithm, data).digest()).decode() != expected:
    sys.exit(f"fetch-font: {url} does not match its {algorithm} integrity value")

with tarfile.open(fileobj=io.BytesIO(data)) as package:
    woff = package.extractfile(member).read()
# Keep the font's own timestamp so every set-up embeds the same bytes.
font = TTFont(io.BytesIO(woff), recalcTimestamp=False)
font.flavor = None
font.save(ttf)
PY

touch "$stamp"
