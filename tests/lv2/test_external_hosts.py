#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""Processes a sound file through the built LV2 bundle with hosts nobody here wrote
(Debian's lv2file) or that speak to it only through lilv and patch:Set, and checks the
audio against kalvo-render, which runs the processor in-process with the same settings."""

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

import soundfile

BUNDLE_DIR, RENDER, PATCH_HOST = (Path(a) for a in sys.argv[1:4])
del sys.argv[1:4]
URI = "urn:kalvo-audio:kalvo"
RATE = 44100
# The host sets parameters in its first block, after preparing with the defaults, so the
# drives and the wet share ramp for 30 ms (1323 samples at this rate), and the ramp's end
# takes the downsampler's filter length (under 100 samples) to pass out.
SETTLED_FRAMES = 1323 + 100
BLOCK = 512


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


class ExternalHostTest(unittest.TestCase):
    def setUp(self):
        self.dir = Path(tempfile.mkdtemp())
        self.input = self.dir / "in.wav"
        write_wav(self.input, 2 * RATE)
        self.env = dict(os.environ, LV2_PATH=f"{BUNDLE_DIR}:/usr/lib/lv2")

    def render(self, out, *args):
        subprocess.run([str(RENDER), str(self.input), str(out), "--no-latency-trim", "--float", *args], check=True, capture_output=True)
        return read_samples(out)

    def test_lv2file_matches_the_in_process_processor(self):
        out = self.dir / "lv2file.wav"
        result = subprocess.run(["lv2file", "-i", str(self.input), "-o", str(out), "--ignore-clipping", URI],
                                env=self.env, capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

        hosted, expected = read_samples(out), self.render(self.dir / "expected.wav")
        self.assertEqual(len(hosted), len(expected))
        # lv2file writes the input's 16-bit format: half a step of rounding either way.
        self.assertLess(max(abs(a - b) for a, b in zip(hosted, expected)), 1.01 / 32768)
        self.assertGreater(max(abs(v) for v in hosted), 0.1)

    def check_settings_reach_the_parameters(self, mode, index, amount, *host_options):
        out = self.dir / f"host-{mode}.wav"
        subprocess.run([str(PATCH_HOST), URI, str(self.input), str(out), "512", *host_options,
                        f"{URI}:AMOUNT={amount}", f"{URI}:MODE={index}"], env=self.env, check=True)
        hosted = read_samples(out)
        expected = self.render(self.dir / f"expected-{mode}.wav", "--mode", mode, "--amount", amount)
        dry = self.render(self.dir / f"dry-{mode}.wav")

        settled = 2 * SETTLED_FRAMES
        self.assertEqual(len(hosted), len(expected))
        self.assertLess(max(abs(a - b) for a, b in zip(hosted[settled:], expected[settled:])), 1e-6)
        self.assertGreater(max(abs(a - b) for a, b in zip(hosted[settled:], dry[settled:])), 0.01,
                           "the settings must audibly change the output")

    def test_patch_set_reaches_the_parameters(self):
        for mode, index, amount in (("Extra", 4, "0.8"), ("Pad", 3, "1"), ("Perc", 1, "0.5")):
            with self.subTest(mode=mode, amount=amount):
                self.check_settings_reach_the_parameters(mode, index, amount)

    def test_a_host_offering_no_optional_feature_loads_and_renders_it(self):
        # Only urid:map and the options, blocks longer than the maximum announced; the host
        # refuses a plug-in that requires a feature it does not offer.
        self.check_settings_reach_the_parameters("Bass", 2, "0.9", "--minimal")

    def host(self, out, *args):
        result = subprocess.run([str(PATCH_HOST), URI, str(self.input), str(out), str(BLOCK), *args],
                                env=self.env, capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.splitlines()

    def test_patch_get_is_answered_with_the_current_values(self):
        messages = self.host(self.dir / "get.wav", "--get", f"{URI}:AMOUNT=0.8", f"{URI}:MODE=4")
        # The host's own settings are not echoed; its patch:Get in the second block is answered,
        # MODE as a whole number. Nothing the host did is reported as an edit.
        self.assertEqual(sorted(messages), [f"1 set {URI}:AMOUNT 0.8", f"1 set {URI}:MODE 4"])

    @unittest.skipUnless(os.environ.get("DISPLAY"), "the plug-in's UI needs an X display")
    def test_a_click_in_the_plugins_own_editor_is_reported_as_a_change_of_state(self):
        # The middle of the PAD button in the 405 x 540 editor, which the host puts at the
        # top left of the screen.
        # Another test on the same display may move the pointer: a click lost that way (no
        # message at all) is repeated.
        for _ in range(3):
            messages = self.host(self.dir / "click.wav", "--click=290,473")
            if messages:
                break
        # Hosts do not count the plug-in's own patch:Set as an edit; the state change tells
        # them to mark the session modified.
        self.assertEqual(messages, [f"1 set {URI}:MODE 3", "1 state-changed"])

    def test_default_preset_restores_the_default_values(self):
        messages = self.host(self.dir / "preset.wav", f"--preset={URI}:preset1", f"{URI}:AMOUNT=0.7", f"{URI}:MODE=1")
        self.assertEqual(sorted(messages), [f"1 set {URI}:AMOUNT 0", f"1 set {URI}:MODE 0"])

        hosted = read_samples(self.dir / "preset.wav")
        defaults = self.render(self.dir / "defaults.wav")
        perc = self.render(self.dir / "perc.wav", "--mode", "Perc", "--amount", "0.7")
        settled = 2 * (BLOCK + SETTLED_FRAMES)
        self.assertLess(max(abs(a - b) for a, b in zip(hosted[settled:], defaults[settled:])), 1e-6)
        self.assertGreater(max(abs(a - b) for a, b in zip(perc[settled:], defaults[settled:])), 0.01)


if __name__ == "__main__":
    unittest.main(verbosity=2)
