#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""A state saved by KALVO built for one processor restores in KALVO built for another (run
through its emulator) to the same parameters, and saves again to the same bytes; both builds
save the same bytes for the same settings. Both directions, every mode, amounts at the ends,
on steps and between them.
Usage: test_state_across_architectures.py NATIVE_PROBE OTHER_PROBE (kalvo-state-probe)"""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

NATIVE, OTHER = (Path(arg).resolve() for arg in sys.argv[1:3])
del sys.argv[1:3]

SETTINGS = [(mode, amount) for mode in range(5) for amount in (0.0, 0.333, 0.5, 0.6789, 1.0)]


def probe(program, *args, cwd):
    return subprocess.run([str(program), *map(str, args)], cwd=cwd, check=True, capture_output=True, text=True).stdout


class StateAcrossArchitecturesTest(unittest.TestCase):
    def test_each_restores_what_the_other_saved(self):
        programs = {"native": NATIVE, "other": OTHER}
        with tempfile.TemporaryDirectory() as folder:
            for mode, amount in SETTINGS:
                with self.subTest(mode=mode, amount=amount):
                    saved = {}
                    for name, program in programs.items():
                        probe(program, "save", mode, amount, f"{name}.state", cwd=folder)
                        saved[name] = (Path(folder) / f"{name}.state").read_bytes()
                    self.assertEqual(saved["native"], saved["other"])

                    for writer, reader in (("native", "other"), ("other", "native")):
                        own = probe(programs[writer], "restore", f"{writer}.state", "own.state", cwd=folder)
                        self.assertIn(f"MODE {mode}\n", own)
                        across = probe(programs[reader], "restore", f"{writer}.state", "again.state", cwd=folder)
                        self.assertEqual(across, own, f"parameters read from the {writer} build's state")
                        self.assertEqual((Path(folder) / "again.state").read_bytes(), saved[writer])


if __name__ == "__main__":
    unittest.main()
