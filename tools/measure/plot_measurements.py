#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""Draws kalvo-measure's CSV files as PNG pictures in the same folder:
static-curves.png, response.png, aliasing.png and dynamics.png. The same CSV files always
give the same bytes: fixed font, size and resolution, and no time or version in the files."""
import csv
import os
import sys
from collections import defaultdict

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from crossover_design import dry_response  # noqa: E402

MODES = ["Vocal", "Perc", "Bass", "Pad", "Extra"]
BAND_COLOURS = {"low": "#c0392b", "mid": "#2e86c1", "high": "#27ae60"}
DPI = 100
GAIN_STEP_DB = 5  # the dynamics panels' shared scale ends on a multiple of this

plt.rcParams.update({
    "font.family": "DejaVu Sans",
    "font.size": 9,
    "axes.grid": True,
    "grid.alpha": 0.35,
    "figure.dpi": DPI,
    "savefig.dpi": DPI,
    "path.simplify": False,
})


def read(folder, name):
    with open(os.path.join(folder, name), newline="") as f:
        return list(csv.DictReader(f))


def number(text):
    return float(text) if text != "" else np.nan


def save(figure, folder, name):
    figure.savefig(os.path.join(folder, name), metadata={"Software": None})
    plt.close(figure)


def log_frequency_axis(axis, lowest=10, highest=22000):
    axis.set_xscale("log")
    axis.set_xlim(lowest, highest)
    axis.set_xlabel("frequency (Hz)")


def plot_static_curves(folder):
    rows = read(folder, "static-curves.csv")
    design = {(r["mode"], r["band"]): r for r in read(folder, "design.csv")}
    curves = defaultdict(list)
    for r in rows:
        curves[(r["mode"], float(r["frequency_hz"]), float(r["amount"]))].append(
            (float(r["input_dbfs"]), float(r["output_dbfs"])))

    frequencies = sorted({key[1] for key in curves}, reverse=True)
    amounts = sorted({key[2] for key in curves})
    figure, axes = plt.subplots(len(frequencies), len(MODES), figsize=(16, 6.5), sharex=True, sharey=True)
    for row, hz in enumerate(frequencies):
        band = "mid" if hz > 200 else "low"
        for column, mode in enumerate(MODES):
            axis = axes[row][column]
            axis.plot([-60, 6], [-60, 6], color="0.6", linestyle=":", linewidth=1, label="input = output")
            for amount in amounts:
                points = np.array(curves[(mode, hz, amount)])
                axis.plot(points[:, 0], points[:, 1], linewidth=1.4, label=f"AMOUNT {amount:g}")
            threshold = float(design[(mode, band)]["threshold_db"])
            ratio = float(design[(mode, band)]["ratio"])
            axis.axvline(threshold, color=BAND_COLOURS[band], linestyle="--", linewidth=1,
                         label=f"{band} band threshold")
            axis.set_title(f"{mode}, {hz:g} Hz: {band} {threshold:g} dB, {ratio:g}:1")
            axis.set_xlim(-60, 6)
            axis.set_ylim(-60, 6)
            if row == len(frequencies) - 1:
                axis.set_xlabel("input level (dBFS, sine peak)")
            if column == 0:
                axis.set_ylabel("output level (dBFS of a sine as loud)")
    # The first panel's legend names both bands' thresholds, though it shows only its own.
    handles, labels = axes[0][0].get_legend_handles_labels()
    for handle, label in zip(*axes[-1][0].get_legend_handles_labels()):
        if label not in labels:
            handles.append(handle)
            labels.append(label)
    axes[0][0].legend(handles, labels, loc="upper left", fontsize=8)
    figure.suptitle("Static curves: output against input level, settled sines at 48 kHz "
                    "(AMOUNT 1 of Extra sets its threshold)")
    figure.tight_layout()
    save(figure, folder, "static-curves.png")


def plot_response(folder):
    flat = read(folder, "response-amount0.csv")
    crossover = read(folder, "crossover.csv")[0]
    hz = np.array([float(r["frequency_hz"]) for r in flat])
    magnitude = np.array([float(r["magnitude_db"]) for r in flat])
    phase = np.array([float(r["phase_deg"]) for r in flat])
    design = dry_response(hz, float(crossover["low_mid_hz"]), float(crossover["mid_high_hz"]),
                          48000.0 * float(crossover["oversampling_factor"]))

    figure, axes = plt.subplots(2, 2, figsize=(14, 8))
    axis = axes[0][0]
    axis.plot(hz, magnitude, linewidth=1.6, label="measured")
    axis.plot(hz, 20 * np.log10(np.abs(design)), linestyle="--", linewidth=1, color="k",
              label="crossover design")
    axis.axvspan(20, 20000, color="0.9", zorder=0, label="20 Hz to 20 kHz")
    log_frequency_axis(axis)
    axis.set_ylim(-0.3, 0.1)
    axis.set_ylabel("magnitude (dB)")
    axis.set_title("AMOUNT 0: magnitude, the bands recombined (48 kHz)")
    axis.legend(loc="lower left")

    axis = axes[0][1]
    axis.plot(hz, phase, linewidth=1.6, label="measured, reported latency removed")
    axis.plot(hz, np.degrees(np.angle(design)), linestyle="--", linewidth=1, color="k",
              label="crossover design")
    log_frequency_axis(axis)
    axis.set_ylim(-180, 180)
    axis.set_yticks(range(-180, 181, 60))
    axis.set_ylabel("phase (degrees)")
    axis.set_title("AMOUNT 0: phase, the crossovers' near-allpass sum")
    axis.legend(loc="lower left")

    loud = defaultdict(list)
    for r in read(folder, "response-amount1.csv"):
        loud[(r["mode"], float(r["input_dbfs"]))].append((float(r["frequency_hz"]), number(r["gain_db"])))
    for axis, level in zip(axes[1], sorted({key[1] for key in loud})):
        for mode in MODES:
            points = np.array(loud[(mode, level)])
            axis.plot(points[:, 0], points[:, 1], linewidth=1.4, label=mode)
        log_frequency_axis(axis)
        axis.set_ylabel("gain of the fundamental (dB)")
        note = " (Vocal, Perc, Bass and Pad drive alike: one line)" if level < -20 else ", compressed per band"
        axis.set_title(f"AMOUNT 1, sine at {level:g} dBFS{note}")
        axis.legend(loc="best", ncol=5)
    figure.tight_layout()
    save(figure, folder, "response.png")


def plot_aliasing(folder):
    spectra = defaultdict(list)
    for r in read(folder, "aliasing-spectrum.csv"):
        spectra[(r["chain"], float(r["tone_hz"]))].append((float(r["frequency_hz"]), float(r["level_dbc"])))
    components = defaultdict(list)
    for r in read(folder, "aliasing-components.csv"):
        components[(r["chain"], float(r["tone_hz"]))].append(r)
    largest = {(r["chain"], float(r["tone_hz"])): float(r["largest_alias_dbc"]) for r in read(folder, "aliasing-summary.csv")}

    tones = sorted({key[1] for key in spectra})
    chains = ["2x", "1x"]
    figure, axes = plt.subplots(len(tones), len(chains), figsize=(15, 4 * len(tones)), sharey=True)
    for row, tone in enumerate(tones):
        for column, chain in enumerate(chains):
            axis = axes[row][column]
            points = np.array(spectra[(chain, tone)])
            axis.plot(points[:, 0], points[:, 1], color="0.45", linewidth=0.8, label="output spectrum")
            for aliased, marker, colour, label in ((False, "o", "#2e86c1", "harmonic"),
                                                   (True, "x", "#c0392b", "aliased harmonic, folded back")):
                marked = [c for c in components[(chain, tone)] if (c["aliased"] == "1") == aliased]
                axis.plot([float(c["heard_at_hz"]) for c in marked], [float(c["level_dbc"]) for c in marked],
                          marker, color=colour, markersize=6, fillstyle="none", linestyle="none", label=label)
                for c in marked[:8] if aliased else marked[:4]:
                    axis.annotate(c["harmonic"], (float(c["heard_at_hz"]), float(c["level_dbc"])),
                                  textcoords="offset points", xytext=(3, 4), fontsize=7, color=colour)
            name = "KALVO, 2x oversampled" if chain == "2x" else "the same chain at 1x (not in the plug-in)"
            axis.set_title(f"{name}: {tone:.0f} Hz at -1 dBFS\nlargest alias {-largest[(chain, tone)]:.1f} dB below the tone")
            log_frequency_axis(axis, 100, 22050)
            axis.set_ylim(-160, 10)
            axis.set_ylabel("level against the tone (dB)")
            axis.legend(loc="lower left", fontsize=8)
    figure.suptitle("Harmonics and aliasing: Extra at AMOUNT 1, 44.1 kHz (numbers: harmonic order)")
    figure.tight_layout()
    save(figure, folder, "aliasing.png")


def plot_dynamics(folder):
    rows = read(folder, "dynamics.csv")
    figure, axes = plt.subplots(len(MODES) + 1, 1, figsize=(14, 13), sharex=True)
    first = [r for r in rows if r["mode"] == MODES[0]]
    time = np.array([float(r["time_s"]) for r in first])
    axes[0].plot(time, [float(r["input_dbfs"]) for r in first], color="0.35", linewidth=0.8)
    axes[0].set_ylim(-60, 0)
    axes[0].set_ylabel("input peak (dBFS)")
    axes[0].set_title("Drum phrase from the demo clip (48 kHz)")
    # One gain scale for every mode, so the panels compare at a glance.
    gains = [number(r[f"{band}_db"]) for r in rows for band in BAND_COLOURS]
    deepest = GAIN_STEP_DB * np.floor(np.nanmin(gains) / GAIN_STEP_DB)
    for axis, mode in zip(axes[1:], MODES):
        chosen = [r for r in rows if r["mode"] == mode]
        for band, colour in BAND_COLOURS.items():
            axis.plot(time, [number(r[f"{band}_db"]) for r in chosen], color=colour, linewidth=1.1, label=f"{band} band")
        axis.set_ylabel("gain (dB)")
        axis.set_ylim(deepest, GAIN_STEP_DB / 5)
        axis.set_title(f"{mode}: gain each band's compressor applies (AMOUNT {float(chosen[0]['amount']):g}), "
                       "on the same scale in every mode")
        axis.legend(loc="lower right", ncol=3, fontsize=8)
    axes[-1].set_xlabel("time (s)")
    axes[-1].set_xlim(time[0], time[-1])
    figure.tight_layout()
    save(figure, folder, "dynamics.png")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: plot_measurements.py FOLDER (the CSV files of kalvo-measure)")
    folder = sys.argv[1]
    for plot in (plot_static_curves, plot_response, plot_aliasing, plot_dynamics):
        plot(folder)


if __name__ == "__main__":
    main()
