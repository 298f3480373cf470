#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""Processes a sound file through the built LV2 bundle with hosts nobody here wrote (Debian's
lv2file) or that drive it only through lilv and its control ports, as effect boxes do, and
checks the audio against kalvo-render, which runs the processor in-process with the same
settings."""

import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import unittest
import wave
from pathlib import Path

import numpy as np
import soundfile

BUNDLE_DIR, RENDER, PORT_HOST, OLD_STATE = (Path(a) for a in sys.argv[1:5])
del sys.argv[1:5]
URI = "urn:kalvo-audio:kalvo"
RATE = 44100
BLOCK = 512
# A port moved while playing glides for 30 ms (1323 samples at this rate), and the glide's end
# takes the downsampler's filter length (under 100 samples) to pass out.
SETTLED_FRAMES = 1323 + 100
# The settings the 0.1.0 state in OLD_STATE holds (AMOUNT and MODE were patch parameters then).
OLD_STATE_AMOUNT, OLD_STATE_MODE = "0.6", "Pad"
MODES = {"Vocal": 0, "Perc": 1, "Bass": 2, "Pad": 3, "Extra": 4}
# lv2file writes the input's 16-bit format: half a step of rounding either way.
SIXTEEN_BIT_ROUNDING = 1.01 / 32768
FULL_SCALE_16_BIT = 32767 / 32768
TOLERANCE = 1e-6


def read_samples(path):
    """A sound file's samples, interleaved, as floats in -1..1."""
    return soundfile.read(path)[0].ravel()


def write_wav(path, frames):
    random.seed(11)
    with wave.open(str(path), "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        data = bytearray()
        for i in range(frames):
            kick = math.exp(-(i % 11025) / 1500) * math.sin(2 * math.pi * 55 * (i % 11025) / RATE)
            tone = 0.3 * math.sin(2 * math.pi * 330 * i / RATE)
            hiss = 0.05 * (random.random() - 0.5)
            data += struct.pack("<hh", int(20000 * (0.6 * kick + tone + hiss)), int(20000 * (0.5 * kick + hiss)))
        w.writeframes(bytes(data))


def largest_difference(a, b):
    return float(np.abs(np.asarray(a) - np.asarray(b)).max())


def largest_step(samples):
    """The largest jump between neighbouring samples of one channel of interleaved stereo."""
    left = np.asarray(samples)[0::2]
    return float(np.abs(np.diff(left)).max())


class ExternalHostTest(unittest.TestCase):
    def setUp(self):
        self.dir = Path(tempfile.mkdtemp())
        self.input = self.dir / "in.wav"
        write_wav(self.input, 2 * RATE)
        self.env = dict(os.environ, LV2_PATH=f"{BUNDLE_DIR}:/usr/lib/lv2")

    def render(self, name, mode="Vocal", amount="0"):
        out = self.dir / f"render-{name}.wav"
        subprocess.run([str(RENDER), str(self.input), str(out), "--no-latency-trim", "--float", "--mode", mode,
                        "--amount", amount], check=True, capture_output=True)
        return read_samples(out)

    def host(self, name, *args):
        """The port host's output and what the plug-in's UI sent it, one message a line."""
        out = self.dir / f"host-{name}.wav"
        result = subprocess.run([str(PORT_HOST), URI, str(self.input), str(out), str(BLOCK), *args],
                                env=self.env, capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        return read_samples(out), result.stdout.splitlines()

    def lv2file(self, name, *args):
        out = self.dir / f"lv2file-{name}.wav"
        result = subprocess.run(["lv2file", "-i", str(self.input), "-o", str(out), "--ignore-clipping", *args, URI],
                                env=self.env, capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        return read_samples(out)

    def test_lv2file_plays_the_defaults_and_the_ports_it_sets(self):
        for name, options, mode, amount in (("defaults", [], "Vocal", "0"),
                                            ("pad", ["-p", "AMOUNT:0.7", "-p", "MODE:3"], "Pad", "0.7"),
                                            ("extra", ["-p", "MODE:4", "-p", "AMOUNT:1"], "Extra", "1")):
            with self.subTest(name):
                played, expected = self.lv2file(name, *options), self.render(name, mode, amount)
                self.assertEqual(len(played), len(expected))
                # From the first sample: values set before the first block do not glide in. The
                # 16-bit file holds nothing beyond full scale, which the louder settings reach,
                # and lv2file scales to it by 32767, a step short of what it is read back with.
                held = np.abs(expected) < FULL_SCALE_16_BIT
                self.assertGreater(held.mean(), 0.99)
                excess = np.abs(played - expected) - (SIXTEEN_BIT_ROUNDING + np.abs(expected) / 32768)
                self.assertLess(excess[held].max(), 0.0)
                self.assertGreater(np.abs(played).max(), 0.1)

    def test_ports_set_before_the_first_block_apply_from_its_first_sample(self):
        for mode, amount, *options in (("Extra", "0.8"), ("Pad", "1"), ("Perc", "0.5"),
                                       # Only urid:map and the options, blocks longer than announced.
                                       ("Bass", "0.9", "--minimal")):
            with self.subTest(mode=mode, amount=amount, options=options):
                hosted, _ = self.host(mode, *options, f"AMOUNT={amount}", f"MODE={MODES[mode]}")
                expected, dry = self.render(mode, mode, amount), self.render("dry")
                self.assertEqual(len(hosted), len(expected))
                self.assertLess(largest_difference(hosted, expected), TOLERANCE)
                self.assertGreater(largest_difference(hosted, dry), 0.01, "the settings must audibly change the output")

    def test_a_port_moved_while_playing_glides_without_a_click(self):
        change_block = 20
        hosted, _ = self.host("moved", "AMOUNT=0.2", "MODE=3", f"@{change_block}:AMOUNT=0.9")
        before, after = self.render("before", "Pad", "0.2"), self.render("after", "Pad", "0.9")
        change = 2 * change_block * BLOCK
        settled = change + 2 * SETTLED_FRAMES
        self.assertLess(largest_difference(hosted[:change], before[:change]), TOLERANCE)
        # Outside Extra the compressors do not follow AMOUNT, so once the glide has passed the
        # output is the new setting's exactly.
        self.assertLess(largest_difference(hosted[settled:], after[settled:]), TOLERANCE)
        # A jump to the new value would step further than the signal itself ever does.
        window = slice(change - 2 * BLOCK, settled)
        self.assertLessEqual(largest_step(hosted[window]),
                             1.05 * max(largest_step(before[window]), largest_step(after[window])))

    def test_a_state_saved_by_0_1_0_plays_until_the_host_moves_a_port(self):
        # Its AMOUNT and MODE were patch parameters: it holds no values for their ports, which
        # therefore stay at their defaults. The state's values must play from the first sample.
        hosted, _ = self.host("old-state", f"--state={OLD_STATE}")
        expected = self.render("old-state", OLD_STATE_MODE, OLD_STATE_AMOUNT)
        self.assertLess(largest_difference(hosted, expected), TOLERANCE)

        # Moving one control changes only that one: MODE stays the state's.
        moved, _ = self.host("old-state-moved", f"--state={OLD_STATE}", "@20:AMOUNT=0.9")
        expected = self.render("old-state-moved", OLD_STATE_MODE, "0.9")
        settled = 2 * (20 * BLOCK + SETTLED_FRAMES)
        self.assertLess(largest_difference(moved[settled:], expected[settled:]), TOLERANCE)

    def test_default_preset_restores_the_default_values(self):
        hosted, _ = self.host("preset", f"--preset={URI}:preset1", "AMOUNT=0.7", "MODE=1")
        defaults = self.render("defaults")
        perc = self.render("perc", "Perc", "0.7")
        settled = 2 * (BLOCK + SETTLED_FRAMES)
        self.assertLess(largest_difference(hosted[settled:], defaults[settled:]), TOLERANCE)
        self.assertGreater(largest_difference(perc[settled:], defaults[settled:]), 0.01)

    @unittest.skipUnless(os.environ.get("DISPLAY"), "the plug-in's UI needs an X display")
    def test_a_click_in_the_plugins_own_editor_writes_the_port_within_a_gesture(self):
        # The middle of the PAD button in the 405 x 540 editor, which the host puts at the
        # top left of the screen.
        # Another test on the same display may move the pointer: a click lost that way (no
        # message at all) is repeated.
        for _ in range(3):
            _, messages = self.host("click", "--click=290,473")
            if messages:
                break
        self.assertEqual(messages, ["1 touch MODE 1", "1 port MODE 3", "1 touch MODE 0"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
