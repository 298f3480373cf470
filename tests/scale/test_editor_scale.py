#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""The plug-ins' editors as JUCE's hosting (and the tests' own CLAP host) opens them at the
scales hosts give, before opening and while open, on a private display: each picture the host
tests capture is the art that `kalvo-snapshot --scale` draws at that scale, with the plates,
the knob and the dot ring in place and nothing stale or bare around them.

Usage: test_editor_scale.py HOST-TESTS KALVO-SNAPSHOT"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(__file__))
import art_regions  # noqa: E402
from desktop import Desktop  # noqa: E402

HOST_TESTS, SNAPSHOT = sys.argv.pop(1), sys.argv.pop(1)
CAPTURE_NAME = re.compile(r"(?P<format>\w+?)-(?P<case>\w+)-(?P<step>\d+)-x(?P<scale>[\d.]+)\.png")
# The most a pixel of the window may differ from the art (of 255 per channel).
PIXEL_TOLERANCE = 8


class HostedEditorScaleTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        folder = tempfile.TemporaryDirectory()
        cls.addClassCleanup(folder.cleanup)
        cls.captures = folder.name
        with Desktop() as desktop:
            cls.run_result = subprocess.run(
                [HOST_TESTS, "--gtest_filter=Hosts/HostedEditorScaleTest.*:Scales/ClapEditorTest.*", "--gtest_brief=1"],
                env=dict(desktop.env, KALVO_EDITOR_CAPTURES=cls.captures), capture_output=True, text=True, timeout=600)
        cls.pictures = sorted(os.listdir(cls.captures))
        cls.art = {}

    def art_at(self, scale):
        if scale not in self.art:
            self.art[scale] = art_regions.render_art(SNAPSHOT, scale)
        return self.art[scale]

    def test_host_tests_pass_and_capture_every_step(self):
        self.assertEqual(self.run_result.returncode, 0, self.run_result.stdout + self.run_result.stderr)
        formats = {CAPTURE_NAME.fullmatch(name).group("format") for name in self.pictures}
        self.assertEqual(formats, {"VST3", "LV2", "CLAP"}, self.pictures)

    def test_each_picture_is_the_art_at_its_scale(self):
        self.assertTrue(self.pictures, "no picture was captured")
        for name in self.pictures:
            with self.subTest(name):
                scale = float(CAPTURE_NAME.fullmatch(name).group("scale"))
                picture = Image.open(os.path.join(self.captures, name)).convert("RGB")
                art = self.art_at(scale)
                self.assertEqual(picture.size, art.size)
                self.assertEqual(art_regions.misplaced(picture, art, (0, 0), scale), [])
                difference = art_regions.difference(picture, art)
                worst = np.unravel_index(np.argmax(difference.max(axis=2)), difference.shape[:2])
                self.assertLessEqual(difference.max(), PIXEL_TOLERANCE, f"worst at (x, y) = {worst[::-1]}")
                self.assertLessEqual(difference.mean(), art_regions.MEAN_TOLERANCE)


if __name__ == "__main__":
    unittest.main(verbosity=2)
