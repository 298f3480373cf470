#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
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
from crossover_design import band_responses, dry_response  # noqa: E402

# The design's own dip is 0.074 dB near 1.9 kHz; the oversampler and float add under 0.01.
FLATNESS_DB = 0.085
# The knee lies later than a hard knee on the sine's peak would put it, as the peak
# detector settles under the peak (see the C++ test); the quick curves' 2 dB steps add 0.5.
KNEE_EARLIEST_DB, KNEE_LATEST_DB = -1.0, 3.0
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

    def test_impulse_comes_out_after_exactly_the_reported_latency(self):
        rows = read(self.folder, "latency.csv")
        self.assertEqual(len(rows), 3)
        for r in rows:
            reported, peak = int(r["reported_samples"]), int(r["impulse_peak_samples"])
            self.assertGreater(reported, 0)
            # The crossovers delay the highs by a fraction of a sample, so the sampled peak
            # may land one sample later; the delay itself is held by the phase below.
            self.assertIn(peak - reported, (0, 1), r["sample_rate"])

        # The phase left after dividing out the crossovers' design fits a delay of zero: the
        # response was measured with exactly the reported latency taken out.
        response = read(self.folder, "response-amount0.csv")
        crossover = read(self.folder, "crossover.csv")[0]
        hz = np.array([float(r["frequency_hz"]) for r in response])
        audible = hz <= 20000
        design = dry_response(hz, float(crossover["low_mid_hz"]), float(crossover["mid_high_hz"]),
                              48000.0 * float(crossover["oversampling_factor"]))
        residual = np.radians([float(r["phase_deg"]) for r in response]) - np.angle(design)
        residual = (residual + np.pi) % (2 * np.pi) - np.pi
        omega = 2 * np.pi * hz / 48000.0
        delay = -np.sum(omega[audible] * residual[audible]) / np.sum(omega[audible] ** 2)
        self.assertLess(abs(delay), 0.001)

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

    def test_static_curves_bend_where_the_voicing_table_puts_the_knee(self):
        crossover = read(self.folder, "crossover.csv")[0]
        design = {(r["mode"], r["band"]): r for r in read(self.folder, "design.csv")}
        curves = defaultdict(list)
        for r in read(self.folder, "static-curves.csv"):
            if float(r["amount"]) == 1.0:
                curves[(r["mode"], float(r["frequency_hz"]))].append((float(r["input_dbfs"]), float(r["output_dbfs"])))
        self.assertEqual(len(curves), 10)
        for (mode, hz), points in curves.items():
            band = "mid" if hz > 200 else "low"
            low, mid, _ = band_responses([hz], float(crossover["low_mid_hz"]), float(crossover["mid_high_hz"]),
                                         48000.0 * float(crossover["oversampling_factor"]))
            band_gain_db = 20 * np.log10(np.abs(mid if band == "mid" else low)[0])
            threshold = float(design[(mode, band)]["threshold_db"]) - band_gain_db
            ratio = float(design[(mode, band)]["ratio"])
            inputs, outputs = map(np.array, zip(*points))
            # A hard knee leaves the line of slope 1 by 1 dB at R / (R - 1) dB over the threshold.
            linear = (inputs >= threshold - 16) & (inputs <= threshold - 8)
            below_line = inputs + np.mean((outputs - inputs)[linear]) - outputs
            self.assertLess(np.max(np.abs(below_line[linear])), 0.1, (mode, hz))
            first = np.argmax(below_line >= 1.0)
            knee = np.interp(1.0, below_line[first - 1:first + 1], inputs[first - 1:first + 1])
            designed = threshold + ratio / (ratio - 1)
            self.assertGreaterEqual(knee, designed + KNEE_EARLIEST_DB, (mode, hz))
            self.assertLessEqual(knee, designed + KNEE_LATEST_DB, (mode, hz))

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
