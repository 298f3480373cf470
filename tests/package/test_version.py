#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""Everything that shows KALVO's version shows the project's one: the VST3 and LV2
metadata, kalvo-render --version, the AppStream release and the change log's latest
release. (The packages' names and versions are checked by the Package test.)"""

import re
import subprocess
import sys
import unittest
from pathlib import Path

VERSION = sys.argv[1]
CHANGELOG, VST3, LV2, RENDER, METAINFO = (Path(a) for a in sys.argv[2:7])
del sys.argv[1:7]


class VersionTest(unittest.TestCase):
    def test_version_is_three_numbers(self):
        self.assertRegex(VERSION, r"^\d+\.\d+\.\d+$")

    def test_vst3_module_info(self):
        # The SDK writes it with trailing commas, which json does not read.
        info = (VST3 / "Contents/Resources/moduleinfo.json").read_text()
        versions = re.findall(r'^\s*"Version": "([^"]*)",$', info, re.MULTILINE)
        self.assertGreaterEqual(len(versions), 2)  # the module's and each class's
        self.assertEqual(set(versions), {VERSION})

    def test_lv2_metadata(self):
        ttl = "\n".join(p.read_text() for p in LV2.glob("*.ttl"))
        _, minor, micro = VERSION.split(".")
        self.assertIn(f'doap:revision "{VERSION}"', ttl)
        self.assertRegex(ttl, rf"lv2:minorVersion {minor} ;")
        self.assertRegex(ttl, rf"lv2:microVersion {micro} ;")

    def test_render_prints_it(self):
        result = subprocess.run([str(RENDER), "--version"], capture_output=True, text=True)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, f"kalvo-render {VERSION}\n", ""))

    def test_appstream_release(self):
        self.assertIn(f'<release version="{VERSION}" date="', METAINFO.read_text())

    def test_latest_release_in_the_change_log(self):
        releases = re.findall(r"^## \[(\d[^\]]*)\] - \d{4}-\d{2}-\d{2}$", CHANGELOG.read_text(), re.MULTILINE)
        self.assertEqual(releases[0], VERSION)


if __name__ == "__main__":
    unittest.main(verbosity=2)
