#!/usr/bin/python3
"""kalvo-measure in its quick setting, its CSV files checked for the properties its curves
show, and its pictures drawn twice to the same bytes.
Usage: test_measurements.py KALVO-MEASURE PLOT-SCRIPT"""
import csv
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from collections import defaultdict

import numpy as np

MEASURE, PLOT = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.dirname(os.path.abspath(PLOT)))
from crossover_design import dry_response  # noqa: E402

# The design's own dip is 0.074 dB near 1.9 kHz; the oversampler and float add under 0.01.
FLATNESS_DB = 0.085
# Folded harmonics of a -1 dBFS tone in Extra at full amount, 44.1 kHz (see the C++ test).
ALIAS_BOUND_DBC = -60.0
PICTURES = ("static-curves.png", "response.png", "aliasing.png", "dynamics.png")


def read(folder, name):
    with open(os.path.join(folder, name), newline="") as f:
        return list(csv.DictReader(f))


class Measurements(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="kalvo-measure-")
        cls.folder = os.path.join(cls.scratch, "quick")
        subprocess.run([MEASURE, cls.folder, "--quick"], check=True, stdout=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def test_zero_amount_is_flat_with_the_crossovers_phase(self):
        rows = read(self.folder, "response-amount0.csv")
        crossover = read(self.folder, "crossover.csv")[0]
        hz = np.array([float(r["frequency_hz"]) for r in rows])
        magnitude = np.array([float(r["magnitude_db"]) for r in rows])
        phase = np.array([float(r["phase_deg"]) for r in rows])
        design = dry_response(hz, float(crossover["low_mid_hz"]), float(crossover["mid_high_hz"]),
                              48000.0 * float(crossover["oversampling_factor"]))

        audible = (hz >= 20) & (hz <= 20000)
        self.assertLessEqual(np.max(np.abs(magnitude[audible])), FLATNESS_DB)
        self.assertGreater(np.min(magnitude[audible]), -FLATNESS_DB)
        difference = (phase - np.degrees(np.angle(design)) + 180) % 360 - 180
        self.assertLess(np.max(np.abs(difference[audible])), 0.1)
        self.assertEqual(len(rows), len(set(hz)), "every frequency once")
        self.assertLessEqual(hz[0], 10.0)
        self.assertGreaterEqual(hz[-1], 22000.0)

    def test_impulse_peaks_at_the_reported_latency(self):
        rows = read(self.folder, "latency.csv")
        self.assertEqual(len(rows), 3)
        for r in rows:
            self.assertGreater(int(r["reported_samples"]), 0)
            self.assertEqual(r["impulse_peak_samples"], r["reported_samples"], r["sample_rate"])

    def test_oversampling_keeps_aliases_below_the_bound_the_plain_chain_breaks(self):
        largest = defaultdict(dict)
        for r in read(self.folder, "aliasing-summary.csv"):
            largest[r["chain"]][round(float(r["tone_hz"]))] = float(r["largest_alias_dbc"])
        self.assertEqual(len(largest["2x"]), 2)
        for tone, level in largest["2x"].items():
            self.assertLess(level, ALIAS_BOUND_DBC, tone)
            self.assertGreater(largest["1x"][tone], ALIAS_BOUND_DBC, tone)

        # The marked aliases are where the spectrum has them: above the floor, at their bins.
        components = read(self.folder, "aliasing-components.csv")
        aliased = [c for c in components if c["chain"] == "1x" and c["aliased"] == "1"]
        self.assertTrue(aliased)
        for c in aliased:
            harmonic_hz, heard_hz = float(c["harmonic_hz"]), float(c["heard_at_hz"])
            self.assertGreater(harmonic_hz, 44100 / 2)
            folded = harmonic_hz % 44100
            self.assertAlmostEqual(min(folded, 44100 - folded), heard_hz, delta=0.01)

    def test_static_curves_rise_with_the_input(self):
        curves = defaultdict(list)
        for r in read(self.folder, "static-curves.csv"):
            curves[(r["mode"], r["amount"], r["frequency_hz"])].append((float(r["input_dbfs"]), float(r["output_dbfs"])))
        self.assertEqual(len(curves), 5 * 3 * 2)
        for key, points in curves.items():
            inputs, outputs = zip(*points)
            self.assertEqual(list(inputs), sorted(inputs))
            self.assertAlmostEqual(inputs[0], -60.0)
            self.assertAlmostEqual(inputs[-1], 6.0)
            self.assertTrue(all(b >= a - 0.01 for a, b in zip(outputs, outputs[1:])), key)

    def test_dynamics_show_gain_reduction_only(self):
        rows = read(self.folder, "dynamics.csv")
        for band in ("low", "mid", "high"):
            gains = [float(r[f"{band}_db"]) for r in rows if r[f"{band}_db"] != ""]
            self.assertTrue(gains)
            self.assertLessEqual(max(gains), 1e-3, "a compressor without make-up gain never amplifies")
        self.assertLess(min(float(r["low_db"]) for r in rows if r["mode"] == "Perc" and r["low_db"] != ""), -3.0,
                        "the kick drives Perc's low band well over its threshold")

    def test_pictures_are_drawn_the_same_twice(self):
        copies = []
        for name in ("first", "second"):
            copy = os.path.join(self.scratch, name)
            shutil.copytree(self.folder, copy)
            subprocess.run([sys.executable, PLOT, copy], check=True)
            copies.append(copy)
        for picture in PICTURES:
            self.assertGreater(os.path.getsize(os.path.join(copies[0], picture)), 20000, picture)
            self.assertTrue(filecmp.cmp(os.path.join(copies[0], picture), os.path.join(copies[1], picture), shallow=False), picture)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
