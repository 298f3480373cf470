#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""kalvo-render built for another processor or system (run through its emulator) against this
machine's: every mode, at 44.1 and 48 kHz, mono and stereo, written as float so that nothing is
rounded away. Both must agree as closely as each SIMD target agrees with the engine's framework
chain; with --same-bytes (the same processor, another system: Windows under Wine) they must
write the same files, byte for byte.
Usage: test_render_across_architectures.py [--same-bytes] NATIVE_RENDER OTHER_RENDER"""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import numpy as np
import soundfile

SAME_BYTES = "--same-bytes" in sys.argv
if SAME_BYTES:
    sys.argv.remove("--same-bytes")
NATIVE, OTHER = (Path(arg).resolve() for arg in sys.argv[1:3])
del sys.argv[1:3]

MODES = ("Vocal", "Perc", "Bass", "Pad", "Extra")
RATES = (44100, 48000)
CHANNELS = (1, 2)
AMOUNT = 0.85
# The engine's tolerance against the framework chain (tests/plugin/engine/EngineOracleTest.cpp):
# every target meets it, so no two of them differ by more than twice it.
TOLERANCE = 2.0e-5


def test_signal(rate, channels):
    """Two seconds of tones and noise, from quiet to beyond full scale, so every mode saturates."""
    rng = np.random.default_rng(11)
    t = np.arange(2 * rate) / rate
    level = np.where(t < 1.0, 0.02, 1.4)
    columns = [level * (0.5 * np.sin(2 * np.pi * (70 + 90 * ch) * t) + 0.3 * np.sin(2 * np.pi * 3100 * t)
                        + 0.2 * rng.standard_normal(t.size)) for ch in range(channels)]
    return np.stack(columns, axis=1).astype(np.float32)


class RenderAcrossArchitecturesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        root = Path(cls.folder.name)
        cls.inputs = []
        for rate in RATES:
            for channels in CHANNELS:
                path = root / f"in-{rate}-{channels}.wav"
                soundfile.write(path, test_signal(rate, channels), rate, subtype="FLOAT")
                cls.inputs.append(path)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def render_all(self, render, mode):
        out = Path(self.folder.name) / f"{'native' if render == NATIVE else 'other'}-{mode}"
        subprocess.run([str(render), *map(str, self.inputs), "--out-dir", str(out), "--mode", mode,
                        "--amount", str(AMOUNT), "--float", "--quiet"], check=True, capture_output=True)
        return {path.name: out / path.name for path in self.inputs}

    def test_every_mode_rate_and_layout_agrees(self):
        largest = 0.0
        for mode in MODES:
            native, other = self.render_all(NATIVE, mode), self.render_all(OTHER, mode)
            for name, native_file in native.items():
                with self.subTest(mode=mode, file=name):
                    expected, rate = soundfile.read(native_file, dtype="float32")
                    actual, other_rate = soundfile.read(other[name], dtype="float32")
                    self.assertEqual((other_rate, actual.shape), (rate, expected.shape))
                    self.assertGreater(np.max(np.abs(expected)), 0.5, "the render must be loud enough to saturate")
                    difference = float(np.max(np.abs(actual.astype(np.float64) - expected)))
                    largest = max(largest, difference)
                    print(f"{mode} {name}: largest difference {difference:.3g}")
                    self.assertLessEqual(difference, TOLERANCE)
                    if SAME_BYTES:
                        self.assertTrue(other[name].read_bytes() == native_file.read_bytes(), "the files differ")
        print(f"largest difference over every case: {largest:.3g}")


if __name__ == "__main__":
    unittest.main()
