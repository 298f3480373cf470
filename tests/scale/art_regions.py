# SPDX-License-Identifier: AGPL-3.0-or-later
"""Where the mode plates, the knob and the dot ring lie in a picture of the editor, from the
layout's own constants in lookandfeel/Geometry.h; and how far a window's picture puts each of
them from where the art rendered by kalvo-snapshot has it."""

import os
import re
import subprocess
import tempfile

import numpy as np
from PIL import Image

GEOMETRY = os.path.join(os.path.dirname(__file__), "..", "..", "lookandfeel", "Geometry.h")
# How far (in physical pixels) a layer is looked for around its place, and how far it may sit
# from it: half a pixel of rounding either way.
SEARCH = 6
PLACE_TOLERANCE = 1
# The mean difference (of 255 per channel) a layer in place may show against the art: what
# filtering at a fractional scale and a fractional window offset leave.
SAMENESS = 12
# The mean difference (of 255 per channel) a whole editor may show against the art it is drawn
# from: both draw through the same code, so only a picture drawn at another scale (a sharp one
# scaled up differs by about 4) or a part left unpainted differs.
MEAN_TOLERANCE = 0.5
# The band of the dot ring compared on each side: the dots' own width, a few dots long.
DOT_BAND_DOTS = 8


def _constants():
    with open(GEOMETRY) as header:
        text = header.read()
    numbers = r"(-?[\d.]+)f?"
    values = {name: float(value) for name, value in re.findall(r"(\w+) = " + numbers + ";", text)}
    values.update({name: (float(x), float(y)) for name, x, y in
                   re.findall(r"Vec2 (\w+) \{ " + numbers + r", " + numbers + r" \};", text)})
    origins = re.search(r"buttonOrigins \{ \{(.*?)\} \};", text, re.S).group(1)
    values["buttonOrigins"] = [(float(x), float(y)) for x, y in re.findall(r"\{ " + numbers + r", " + numbers + r" \}", origins)]
    return values


GEOMETRY_VALUES = _constants()
EDITOR_SIZE = (int(GEOMETRY_VALUES["windowWidth"]), int(GEOMETRY_VALUES["windowHeight"]))


def regions(scale):
    """Name to (left, top, width, height) in physical pixels of the editor at the scale."""
    g = GEOMETRY_VALUES
    unit = scale * g["windowWidth"] / g["designWidth"]
    found = {}
    width, height = g["buttonSize"]
    for index, (x, y) in enumerate(g["buttonOrigins"]):
        found[f"plate {index}"] = (x * unit, y * unit, width * unit, height * unit)
    (kx, ky), ring = g["knobCentre"], g["ringSpan"]
    found["knob"] = ((kx - ring / 2) * unit, (ky - ring / 2) * unit, ring * unit, ring * unit)
    (dx, dy), orbit, dot = g["dotScaleCentre"], g["dotOrbit"], 2 * g["dotRadius"]
    band = dot * DOT_BAND_DOTS
    found["dot ring, left"] = ((dx - orbit - dot) * unit, (dy - band / 2) * unit, 2 * dot * unit, band * unit)
    found["dot ring, top"] = ((dx - band / 2) * unit, (dy - orbit - dot) * unit, band * unit, 2 * dot * unit)
    return {name: tuple(int(round(v)) for v in box) for name, box in found.items()}


def misplaced(window, art, editor_origin, scale):
    """The layers the window does not show where the art has them, each with where it was
    found (the shift in physical pixels) and how much it differs there."""
    window = np.asarray(window, dtype=np.int32)
    art = np.asarray(art, dtype=np.int32)
    ox, oy = editor_origin
    faults = []
    for name, (x, y, w, h) in regions(scale).items():
        expected = art[y:y + h, x:x + w]
        best = None
        for sy in range(-SEARCH, SEARCH + 1):
            for sx in range(-SEARCH, SEARCH + 1):
                top, left = oy + y + sy, ox + x + sx
                if top < 0 or left < 0:
                    continue
                seen = window[top:top + h, left:left + w]
                if seen.shape != expected.shape:
                    continue
                difference = float(np.abs(seen - expected).mean())
                if best is None or difference < best[0]:
                    best = (difference, sx, sy)
        if best is None or max(abs(best[1]), abs(best[2])) > PLACE_TOLERANCE or best[0] > SAMENESS:
            faults.append((name, best))
    return faults


def render_art(snapshot_tool, scale, env=None):
    """The editor as kalvo-snapshot draws it at the scale; it needs a display, the one in `env`
    when given."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "art.png")
        subprocess.run([snapshot_tool, path, "--scale", str(scale)], env=env, check=True, stdout=subprocess.DEVNULL)
        return Image.open(path).convert("RGB")


def difference(picture, art):
    """Each pixel's difference per channel between a picture of the editor and the art."""
    return np.abs(np.asarray(picture, dtype=np.int32) - np.asarray(art, dtype=np.int32))
