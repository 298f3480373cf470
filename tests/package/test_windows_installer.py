#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""The Windows installer's round trip under Wine, as a user's silent install (/S) runs it: the
VST3 bundle where hosts look, the app, the renderer and the uninstaller in Program Files\\KALVO,
the Start-menu entry and the uninstaller's registration; the installed kalvo-render.exe writes
the same file as this machine's kalvo-render; and the uninstaller leaves nothing of them.
Wine's prefix is WINEPREFIX's.
Usage: test_windows_installer.py INSTALLER NATIVE_RENDER"""

import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import numpy as np
import soundfile

INSTALLER, NATIVE_RENDER = (Path(arg).resolve() for arg in sys.argv[1:3])
del sys.argv[1:3]

WINE, WINESERVER = "/usr/lib/wine/wine64", "/usr/lib/wine/wineserver"
DRIVE_C = Path(os.environ["WINEPREFIX"]) / "drive_c"
PROGRAM = DRIVE_C / "Program Files" / "KALVO"
BUNDLE = DRIVE_C / "Program Files" / "Common Files" / "VST3" / "KALVO.vst3"
SHORTCUT = DRIVE_C / "ProgramData" / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "KALVO.lnk"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\KALVO"
INSTALLED_FILES = [PROGRAM / name for name in ("KALVO.exe", "kalvo-render.exe", "LICENSE.txt", "README.txt", "Uninstall.exe")] + [
    BUNDLE / "Contents" / "x86_64-win" / "KALVO.vst3", BUNDLE / "Contents" / "Resources" / "moduleinfo.json", SHORTCUT]


def wine(*arguments):
    """Runs a Windows program and waits for every process it started (the uninstaller runs a
    copy of itself), so that what it did is done."""
    result = subprocess.run([WINE, *map(str, arguments)], capture_output=True, text=True)
    subprocess.run([WINESERVER, "-w"], check=True)
    return result


def registered():
    return wine("reg", "query", UNINSTALL_KEY).returncode == 0


class WindowsInstallerTest(unittest.TestCase):
    def test_installs_renders_and_uninstalls_leaving_nothing(self):
        self.assertFalse(PROGRAM.exists() or BUNDLE.exists() or registered(), "KALVO is installed already")

        self.assertEqual(wine(INSTALLER, "/S").returncode, 0)
        for path in INSTALLED_FILES:
            self.assertTrue(path.is_file(), path)
        self.assertTrue(registered())
        self.assertIn("DisplayVersion", wine("reg", "query", UNINSTALL_KEY).stdout)

        with tempfile.TemporaryDirectory() as folder:
            folder = Path(folder)
            rng = np.random.default_rng(3)
            soundfile.write(folder / "in.wav", 0.5 * rng.standard_normal((48000, 2)).astype(np.float32), 48000, subtype="FLOAT")
            settings = ["--mode", "Perc", "--amount", "0.7", "--float", "--quiet"]
            subprocess.run([NATIVE_RENDER, folder / "in.wav", folder / "native.wav", *settings], check=True)
            rendered = wine(PROGRAM / "kalvo-render.exe", folder / "in.wav", folder / "installed.wav", *settings)
            self.assertEqual(rendered.returncode, 0, rendered.stderr)
            self.assertTrue((folder / "installed.wav").read_bytes() == (folder / "native.wav").read_bytes(),
                            "the installed kalvo-render.exe writes another file")

        self.assertEqual(wine(PROGRAM / "Uninstall.exe", "/S").returncode, 0)
        for path in [PROGRAM, BUNDLE, SHORTCUT]:
            self.assertFalse(path.exists(), path)
        self.assertFalse(registered())


if __name__ == "__main__":
    unittest.main()
