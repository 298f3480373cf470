#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""KALVO in Ardour, headless, as a producer uses it: a session on the Dummy backend with a
stereo track holding a generated clip, KALVO inserted and AMOUNT and MODE set through Ardour's
controls; saved, reopened and exported with Ardour's export tool. The export must equal kalvo-render
at the same settings (latency compensated: lag 0). What Ardour shows and stores is checked too.
Then KALVO is bypassed as Ardour's bypass button does it, beside a dry track playing the same
clip: the export must be the two tracks sample-aligned.

Ardour itself sometimes hangs or aborts (its export about one run in four, with or without any
plug-in), so each step has a timeout and a bounded number of tries; the tries are reported.

Reopening, touching a control and saving, in turn, must keep every value the user did not touch.

KALVO_ARDOUR names the Ardour to run (ardour7, the default, or ardour8): its Lua runner, its
export tool, its libraries and its configuration folder.

Usage: test_ardour_round_trip.py LV2|VST3 PLUGIN-BUNDLE KALVO-RENDER"""

import math
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path
from xml.etree import ElementTree

import numpy as np
import soundfile

sys.path.insert(0, str(Path(__file__).resolve().parent))
import jalv_capture  # noqa: E402

FORMAT, BUNDLE, RENDER = sys.argv[1], Path(sys.argv[2]).resolve(), Path(sys.argv[3]).resolve()
del sys.argv[1:4]

SESSION_SCRIPT = Path(__file__).resolve().parent / "session.lua"
ARDOUR = os.environ.get("KALVO_ARDOUR", "ardour7")
ARDOUR_LUA, ARDOUR_EXPORT = f"{ARDOUR}-lua", f"{ARDOUR}-export"
ARDOUR_LIBS = f"/usr/lib/{ARDOUR}"
VST3_SCANNER = f"{ARDOUR_LIBS}/ardour-vst3-scanner"
NAME = "roundtrip"
AMOUNT, MODE_INDEX, MODE_NAME = 0.7, 3, "Pad"
TOLERANCE = 1e-6
# Ardour 8 ends an export up to a few frames before the clip's end (1 to 3 seen), Ardour 7
# never: frames an export may lack at its end.
EXPORT_SHORTFALL = 3 if ARDOUR == "ardour8" else 0
# Seconds an Ardour step may take on a loaded machine before it counts as hung (an export
# takes under 20 s, the other steps under 25 s), and how often a failed step is tried in all.
STEP_TIMEOUT = 60
EXPORT_TIMEOUT = 45
TRIES = 3
URI = "urn:kalvo-audio:kalvo"
# The label of the user preset Ardour saves for lv2file, and the frames lv2file's output takes to
# settle: it applies the preset after the plug-in has started with the defaults, so the drives
# and the wet share ramp for 30 ms (1323 frames) and the ramp's end passes the downsampler
# (under 100 frames).
USER_PRESET = "Round trip"
PRESET_SETTLE_FRAMES = 1323 + 100
# jalv records this long; its plug-in ran before the recorder started, so the renderer, which
# starts fresh, agrees once the crossovers and compressors have forgotten that (0.1 s).
JALV_SECONDS = 2
JALV_SETTLE_FRAMES = 4410
# Frames either way the bypassed track's lag against the dry one is looked for, and the frames
# that the search compares (the whole export is then compared at the lag found).
BYPASS_LAG_SEARCH = 60
BYPASS_SEARCH_FRAMES = 4410
# Cycles that must match outside those a dropped cycle disturbs.
JALV_MATCHING_SHARE = 0.8
# JUCE's base-64 alphabet for saved states, written as "size.characters".
JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"

retries = {}


def aborted_on_exit(result):
    """Ardour 8's export tool aborts on its way out in about one run in three, with or without
    any plug-in, after writing the file: glibc's "exception not rethrown"."""
    return result.returncode == -signal.SIGABRT and "exception not rethrown" in result.stdout + result.stderr


def run_step(label, command, env, done=None, prepare=None, timeout=STEP_TIMEOUT, tolerated=lambda result: False):
    """Runs one Ardour command until it finishes in time, or fails only as tolerated() allows,
    and done(), when given, holds; prepare(), when given, clears what a failed try left behind."""
    for attempt in range(1, TRIES + 1):
        if prepare is not None:
            prepare()
        start = time.monotonic()
        try:
            result = subprocess.run(command, env=env, capture_output=True, text=True, timeout=timeout)
            ok = (result.returncode == 0 or tolerated(result)) and (done is None or done())
            if ok and result.returncode != 0:
                print(f"{label}: {command[0]} aborted on exit after its work", flush=True)
            log = result.stdout[-2000:] + result.stderr[-2000:]
        except subprocess.TimeoutExpired:
            ok, log = False, "timed out"
        print(f"{label}: try {attempt} {'ok' if ok else 'failed'} in {time.monotonic() - start:.1f} s", flush=True)
        if ok:
            retries[label] = attempt - 1
            return
        print(log, flush=True)
        if f"Error: {SESSION_SCRIPT}" in log:
            break  # the script's own error: trying again cannot help
    raise AssertionError(f"{label} failed")


def read_report(path):
    lines = path.read_text().splitlines() if path.exists() else []
    values = {}
    for line in lines:
        key, _, value = line.partition("=")
        values.setdefault(key, []).append(value)
    return values


def decode_juce_base64(text):
    size, _, chars = text.partition(".")
    data = bytearray(int(size))
    for i, c in enumerate(chars):
        value, bit = JUCE_BASE64.index(c), i * 6
        for k in range(6):
            if value >> k & 1 and (bit + k) // 8 < len(data):
                data[(bit + k) // 8] |= 1 << ((bit + k) % 8)
    return bytes(data)


def stored_state(session):
    """The folder of the LV2 state Ardour saved last for the session, and KALVO's state block in it."""
    states = sorted(session.glob("plugins/*/state*/state.ttl"), key=lambda p: p.stat().st_mtime)
    assert states, "Ardour stored no LV2 state"
    encoded = states[-1].read_text().split(f"<{URI}:StateString>")[1].split('"')[1]
    return states[-1].parent, decode_juce_base64(encoded)


def stored_parameters(session):
    """The parameter values in the LV2 state Ardour saved last for the session."""
    xml = ElementTree.fromstring(stored_state(session)[1][8:].rstrip(b"\0"))
    return {param.get("id"): float(param.get("value")) for param in xml}


def clip(frames):
    """A kick, a tone and some noise: every band and the compressors have work to do."""
    random.seed(7)
    left, right = [], []
    for i in range(frames):
        kick = math.exp(-(i % 11025) / 1500) * math.sin(2 * math.pi * 55 * (i % 11025) / 44100)
        tone = 0.3 * math.sin(2 * math.pi * 330 * i / 44100)
        left.append(0.55 * (0.6 * kick + tone + 0.05 * (random.random() - 0.5)))
        right.append(0.55 * (0.5 * kick + 0.05 * (random.random() - 0.5)))
    return left, right


def overwrite_samples(path, samples):
    """Replaces a recorded mono float WAV's samples in place, keeping Ardour's header."""
    raw = bytearray(path.read_bytes())
    pos = 12
    while pos < len(raw):
        chunk, size = raw[pos:pos + 4], struct.unpack("<I", raw[pos + 4:pos + 8])[0]
        if chunk == b"data":
            frames = size // 4
            body = list(samples[:frames]) + [0.0] * max(0, frames - len(samples))
            raw[pos + 8:pos + 8 + 4 * frames] = struct.pack(f"<{frames}f", *body)
            path.write_bytes(bytes(raw))
            return frames
        pos += 8 + size + (size & 1)
    raise AssertionError(f"{path} has no data chunk")


def write_stereo_float(path, left, right):
    soundfile.write(path, np.column_stack([left, right]).astype(np.float32), 44100, "FLOAT", format="WAV")


def interleaved(path):
    """A sound file's samples, interleaved, as floats in -1..1."""
    return soundfile.read(path)[0].ravel()


def max_difference(a, b, lag=0):
    """Largest difference between interleaved stereo a and b shifted by lag frames."""
    frames = min(len(a), len(b)) // 2 - abs(lag)
    start_a, start_b = 2 * max(0, lag), 2 * max(0, -lag)
    return np.abs(a[start_a:start_a + 2 * frames] - b[start_b:start_b + 2 * frames]).max()


class ArdourRoundTrip(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix=f"kalvo-ardour-{FORMAT.lower()}-"))
        home = cls.work / "home"
        (home / ".config" / ARDOUR).mkdir(parents=True)
        # Ardour lists its Dummy backend only when told to.
        (home / ".config" / ARDOUR / "config").write_text(
            '<?xml version="1.0" encoding="UTF-8"?>\n<Ardour><Config>'
            '<Option name="hide-dummy-backend" value="0"/></Config></Ardour>\n')
        cls.env = dict(os.environ, HOME=str(home), LV2_PATH=f"{BUNDLE.parent}:/usr/lib/lv2")
        if FORMAT == "VST3":
            # Ardour's Lua runner reads VST3 plug-ins only from the scanner's cache.
            (home / ".vst3").mkdir()
            (home / ".vst3" / BUNDLE.name).symlink_to(BUNDLE)
            scan_env = dict(cls.env, LD_LIBRARY_PATH=ARDOUR_LIBS)
            run_step("vst3 scan", [VST3_SCANNER, "-f", str(home / ".vst3" / BUNDLE.name)], scan_env)

        cls.session = cls.work / NAME
        report = cls.work / "create.txt"

        def clear():
            shutil.rmtree(cls.session, ignore_errors=True)
            report.unlink(missing_ok=True)

        # Ardour's MODE control counts choices for LV2 and runs 0 to 1 for VST3.
        mode_control = MODE_INDEX if FORMAT == "LV2" else MODE_INDEX / 4
        run_step("create", [ARDOUR_LUA, str(SESSION_SCRIPT), "create", str(cls.session), NAME, FORMAT,
                            str(AMOUNT), str(mode_control), str(report)],
                 cls.env, lambda: "done" in read_report(report), clear)
        cls.created = read_report(report)

        frames = int(cls.created["region.length"][0])
        cls.left, cls.right = clip(frames)
        for sources in (cls.created["source"], cls.created["dry.source"]):
            for source, samples in zip(sources, (cls.left, cls.right)):
                overwrite_samples(Path(source), samples)

        reopen_report = cls.work / "reopen.txt"
        run_step("reopen", [ARDOUR_LUA, str(SESSION_SCRIPT), "reopen", str(cls.session), NAME, str(reopen_report)],
                 cls.env, lambda: "done" in read_report(reopen_report))
        cls.reopened = read_report(reopen_report)
        # A copy for the test that reopens, touches and saves, as it was after the first reopening.
        cls.touched_session = cls.work / "touched"
        shutil.copytree(cls.session, cls.touched_session, symlinks=True)
        if FORMAT == "LV2":
            cls.stored = stored_parameters(cls.session)
            cls.state_dir, state_block = stored_state(cls.session)
            cls.state_file = cls.work / "state.bin"
            cls.state_file.write_bytes(state_block)

        cls.exported = cls.export("export", NAME)
        cls.exported_bypassed = cls.export("bypassed export", "bypassed")

        clip_file = cls.work / "clip.wav"
        write_stereo_float(clip_file, cls.left, cls.right)
        cls.expected = cls.work / "expected.wav"
        subprocess.run([str(RENDER), str(clip_file), str(cls.expected), "--float",
                        "--mode", MODE_NAME, "--amount", str(AMOUNT)], check=True, capture_output=True)

    @classmethod
    def export(cls, label, snapshot):
        exported = cls.work / f"{snapshot}.wav"
        # An export that aborted on its way out may lack its end: it is done only when it holds
        # the whole clip.
        def whole():
            return exported.exists() and soundfile.info(exported).frames >= len(cls.left) - EXPORT_SHORTFALL

        run_step(label, [ARDOUR_EXPORT, "-b", "float", "-o", str(exported), str(cls.session), snapshot],
                 cls.env, whole, lambda: exported.unlink(missing_ok=True), EXPORT_TIMEOUT, aborted_on_exit)
        return exported

    @classmethod
    def tearDownClass(cls):
        print(f"{FORMAT} retries per step: {retries}")
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_export_equals_the_renderer_with_latency_compensated(self):
        expected = interleaved(self.expected)
        info = soundfile.info(self.exported)
        self.assertEqual((info.channels, info.samplerate), (2, 44100))
        self.assertGreaterEqual(info.frames, len(self.left) - EXPORT_SHORTFALL)

        def compare(export_file):
            exported = interleaved(export_file)
            differences = {lag: max_difference(exported, expected, lag) for lag in range(-60, 61)}
            best = min(differences, key=differences.get)
            print(f"{FORMAT} export against kalvo-render: {differences[0]:.3g} at lag 0, "
                  f"best lag {best} ({differences[best]:.3g})")
            return exported, differences, best

        exported, differences, best = compare(self.exported)
        if best != 0:
            # Ardour, on a loaded machine, once exported this track 16 frames early while the
            # bypassed export beside it was aligned; a fault of ours would repeat.
            exported, differences, best = compare(self.export("export again", NAME))
        self.assertEqual(best, 0)
        self.assertLess(differences[0], TOLERANCE)
        self.assertGreater(max(abs(v) for v in exported), 0.1)

    def test_bypassed_track_stays_aligned_with_a_dry_track(self):
        print(f"{FORMAT} bypassed in Ardour: enabled {self.reopened.get('bypass.enabled')}, "
              f"active {self.reopened.get('bypass.active')}, latency {self.reopened.get('bypass.latency')}")
        # Ardour bypasses KALVO through its own bypass control (lv2:enabled, VST3's bypass
        # parameter), so the plug-in stays active and keeps its latency.
        self.assertEqual(self.reopened["bypass.enabled"], ["false"])
        self.assertEqual(self.reopened["bypass.active"], ["true"])
        self.assertEqual(self.reopened["bypass.latency"], ["49"])

        clip = [v for pair in zip(self.left, self.right) for v in pair]

        def compare(export_file):
            exported = interleaved(export_file)
            self.assertGreaterEqual(len(exported), len(clip) - 2 * EXPORT_SHORTFALL, "the export holds the whole clip")

            def difference(lag, frames):
                """Largest difference of the export from the dry clip plus the clip delayed by lag."""
                return max(abs(exported[i] - clip[i] - (clip[i - 2 * lag] if 0 <= i - 2 * lag < len(clip) else 0.0))
                           for i in range(2 * BYPASS_LAG_SEARCH, 2 * min(frames, len(clip) // 2, len(exported) // 2)))

            lags = {lag: difference(lag, BYPASS_SEARCH_FRAMES) for lag in range(-BYPASS_LAG_SEARCH, BYPASS_LAG_SEARCH + 1)}
            best = min(lags, key=lags.get)
            whole = difference(0, len(clip) // 2)
            print(f"{FORMAT} bypassed against dry: best lag {best}, {whole:.3g} at lag 0 over the whole export")
            return best, whole

        best, whole = compare(self.exported_bypassed)
        if best != 0:
            # As with the plain export: Ardour 8, on a loaded machine, once exported the
            # bypassed track 26 frames early beside an aligned dry one; a fault of ours would repeat.
            best, whole = compare(self.export("bypassed export again", "bypassed"))
        self.assertEqual(best, 0)
        self.assertLess(whole, TOLERANCE)

    def test_controls_show_the_values(self):
        for key in ("Amount.value", "Mode.value", "Amount.integer", "Mode.integer", "Mode.enumeration",
                    "latency"):
            print(f"{FORMAT} {key}: created {self.created.get(key)}, reopened {self.reopened.get(key)}")
        self.assertAlmostEqual(float(self.created["Amount.value"][0]), AMOUNT, places=6)
        self.assertEqual(self.created["Amount.integer"], ["false"])
        self.assertEqual(self.created["latency"], ["49"])
        if FORMAT == "LV2":
            # Ardour 7 reads no scale points for LV2 patch parameters (a VST3's names come
            # from the plug-in); an integer one it shows in whole steps, "3" and not "3.000".
            self.assertEqual(self.created["Mode.integer"], ["true"])
            self.assertEqual(float(self.created["Mode.value"][0]), MODE_INDEX)
        else:
            self.assertEqual(float(self.created["Mode.value"][0]), MODE_INDEX / 4)

    def test_jalv_plays_the_state_ardour_saved_as_the_renderer_does(self):
        if FORMAT != "LV2":
            self.skipTest("jalv hosts LV2")
        self.check_jalv_against_renderer("state", ["-l", str(self.state_dir)], ["--state", str(self.state_file)])

    def test_jalv_sets_the_parameters_by_their_symbols(self):
        if FORMAT != "LV2":
            self.skipTest("jalv hosts LV2")
        # Console jalv passes messages to a plug-in only while it shows a UI (-s), and sets patch
        # parameters only with messages.
        self.check_jalv_against_renderer("controls", ["-s", "-c", f"AMOUNT={AMOUNT}", "-c", f"MODE={MODE_INDEX}"],
                                         ["--mode", MODE_NAME, "--amount", str(AMOUNT)])

    def check_jalv_against_renderer(self, label, jalv_options, render_options):
        for attempt in range(1, TRIES + 1):
            try:
                matched, total, difference = self.jalv_against_renderer(f"{label}-{attempt}", jalv_options,
                                                                        render_options)
            except subprocess.TimeoutExpired as hung:
                # JACK's recorder, on a loaded machine, now and then never finishes.
                print(f"jalv with the {label}, try {attempt}: {hung.cmd[0]} hung", flush=True)
                if attempt == TRIES:
                    raise
                continue
            print(f"jalv with the {label}, try {attempt}: {matched} of {total} cycles match kalvo-render, "
                  f"largest difference in them {difference:.3g}")
            if matched >= JALV_MATCHING_SHARE * total:
                break
        # A busy machine makes the JACK server drop a cycle now and then: the plug-in misses
        # that block and differs from the renderer until its filters forget it.
        self.assertGreaterEqual(matched, JALV_MATCHING_SHARE * total)
        self.assertLess(difference, TOLERANCE)

    def jalv_against_renderer(self, name, jalv_options, render_options):
        recording = self.work / f"jalv-{name}.wav"
        played, heard = jalv_capture.capture(URI, jalv_options, str(BUNDLE.parent), JALV_SECONDS, recording)
        self.assertGreater(max(abs(v) for v in heard), 0.1)

        played_file, expected = self.work / f"jalv-input-{name}.wav", self.work / f"jalv-expected-{name}.wav"
        write_stereo_float(played_file, played[0::2], played[1::2])
        # The plug-in has run since before the recording: its latency is part of the stream.
        subprocess.run([str(RENDER), str(played_file), str(expected), "--float", "--no-latency-trim", *render_options],
                       check=True, capture_output=True)
        rendered = interleaved(expected)

        cycle = 2 * jalv_capture.PERIOD
        differences = [max(abs(a - b) for a, b in zip(heard[start:start + cycle], rendered[start:start + cycle]))
                       for start in range(2 * JALV_SETTLE_FRAMES, len(heard) - cycle + 1, cycle)]
        matching = [d for d in differences if d < TOLERANCE]
        return len(matching), len(differences), max(matching, default=float("inf"))

    def test_lv2file_plays_a_preset_saved_in_ardour_as_the_renderer_does(self):
        if FORMAT != "LV2":
            self.skipTest("lv2file hosts LV2")
        # lv2file sets only control ports; a preset sets KALVO's parameters there.
        report = self.work / "save-preset.txt"
        run_step("save preset", [ARDOUR_LUA, str(SESSION_SCRIPT), "save-preset", str(self.session), NAME, USER_PRESET,
                                 str(report)], self.env, lambda: "done" in read_report(report))
        print(f"Ardour saved the preset {read_report(report).get('preset.uri')}")

        clip_file, played, expected = self.work / "clip.wav", self.work / "lv2file-preset.wav", self.work / "preset-expected.wav"
        env = dict(self.env, LV2_PATH=f"{BUNDLE.parent}:{Path(self.env['HOME']) / '.lv2'}")
        result = subprocess.run(["lv2file", "-i", str(clip_file), "-o", str(played), "-P", USER_PRESET, "--ignore-clipping",
                                 URI], env=env, capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        subprocess.run([str(RENDER), str(clip_file), str(expected), "--float", "--no-latency-trim",
                        "--mode", MODE_NAME, "--amount", str(AMOUNT)], check=True, capture_output=True)
        settled = 2 * PRESET_SETTLE_FRAMES
        difference = max_difference(interleaved(played)[settled:], interleaved(expected)[settled:])
        print(f"lv2file with the preset against kalvo-render, once settled: {difference:.3g}")
        self.assertLess(difference, TOLERANCE)

    def test_reopened_and_saved_state_holds_the_values(self):
        if FORMAT != "LV2":
            self.skipTest("Ardour keeps a VST3's state inside its session file")
        self.assertAlmostEqual(self.stored["AMOUNT"], AMOUNT, places=6)
        self.assertEqual(self.stored["MODE"], MODE_INDEX)

    def test_reopening_touching_and_saving_keeps_the_values_not_touched(self):
        if FORMAT != "LV2":
            self.skipTest("Ardour keeps a VST3's state inside its session file")
        # Ardour shows an LV2 parameter's control as 0 after reopening (its controls hold no value
        # of their own for a plug-in's parameters), so a user may touch one control and save:
        # the other must keep its stored value, and a save without a touch must keep both.
        expected = {"AMOUNT": AMOUNT, "MODE": MODE_INDEX}
        for label, value in (("Amount", 0.4), ("Mode", 1), ("-", 0)):
            report = self.work / f"touch-{label}.txt"
            run_step(f"touch {label}", [ARDOUR_LUA, str(SESSION_SCRIPT), "touch", str(self.touched_session), NAME,
                                        label, str(value), str(report)], self.env, lambda: "done" in read_report(report))
            shown = read_report(report)
            if label != "-":
                expected[label.upper()] = value
            stored = stored_parameters(self.touched_session)
            print(f"reopened, shown Amount {shown['Amount.value']} Mode {shown['Mode.value']}; "
                  f"touched {label} ({value}) and saved: stored {stored}")
            self.assertAlmostEqual(stored["AMOUNT"], expected["AMOUNT"], places=6)
            self.assertEqual(stored["MODE"], expected["MODE"])

    def test_default_preset_is_listed_and_restores_the_defaults(self):
        if FORMAT != "LV2":
            self.skipTest("the LV2 preset")
        self.assertIn("Default", self.reopened.get("preset", []))
        report = self.work / "preset.txt"
        run_step("preset", [ARDOUR_LUA, str(SESSION_SCRIPT), "preset", str(self.session), NAME, "Default", "preset",
                            str(AMOUNT), str(MODE_INDEX), str(report)], self.env, lambda: "done" in read_report(report))
        shown = read_report(report)
        # What Ardour shows once the plug-in, which announces the preset's values, has run.
        print(f"{FORMAT} after the Default preset Ardour shows Amount {shown['Amount.value']}, Mode {shown['Mode.value']}")
        self.assertEqual(stored_parameters(self.session), {"AMOUNT": 0.0, "MODE": 0.0})


if __name__ == "__main__":
    unittest.main(verbosity=2)
