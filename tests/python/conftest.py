# SPDX-License-Identifier: AGPL-3.0-or-later
"""Shared by the kalvo module's tests: test signals, and kalvo-render as the reference."""
import os
import subprocess

import numpy as np
import soundfile

RENDERER = os.environ["KALVO_RENDER"]


def signal(channels, seconds=0.5, rate=48000, seed=1):
    """Gated tones over noise, loud enough to make every band compress and saturate."""
    rng = np.random.default_rng(seed)
    t = np.arange(int(seconds * rate)) / rate
    gate = (np.sin(2 * np.pi * 3 * t) > 0).astype(np.float64)
    tones = 0.5 * gate * (np.sin(2 * np.pi * 110 * t) + 0.5 * np.sin(2 * np.pi * 2500 * t))
    audio = tones + 0.2 * rng.standard_normal((channels, t.size))
    return np.clip(audio, -1, 1).astype(np.float32)


def write_audio(path, audio, rate=48000, subtype="FLOAT"):
    soundfile.write(path, audio.T, rate, subtype=subtype)


def render(*args):
    """kalvo-render with these arguments; fails the test if it fails."""
    subprocess.run([RENDERER, *map(str, args), "--quiet"], check=True, capture_output=True)


def read_float(path):
    audio, rate = soundfile.read(path, dtype="float32", always_2d=True)
    return audio.T, rate
