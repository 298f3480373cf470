#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""KALVO in Ardour, headless, as a producer uses it: a session on the Dummy backend with a
stereo track holding a generated clip, KALVO inserted and AMOUNT and MODE set through Ardour's
controls; saved, reopened and exported with Ardour's export tool. The export must equal kalvo-render
at the same settings (latency compensated: lag 0). What Ardour shows and stores is checked too.
Then KALVO is bypassed as Ardour's bypass button does it, beside a dry track playing the same
clip: the export must be the two tracks sample-aligned. An automation lane that ramps Amount
across the clip must be heard, without clicks.

Ardour itself sometimes hangs or aborts (its export about one run in four, with or without any
plug-in), so each step has a timeout and a bounded number of tries; the tries are reported.

Reopening, touching a control and saving, in turn, must keep every value the user did not touch.

KALVO_ARDOUR names the Ardour to run (ardour7, the default, or ardour8): its Lua runner, its
export tool, its libraries and its configuration folder.

Usage: test_ardour_round_trip.py LV2|VST3 PLUGIN-BUNDLE KALVO-RENDER"""

import math
import os
import random
import re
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
AMOUNT, MODE_INDEX, MODE_NAME = 0.62, 3, "Pad"
# The LV2's control ports, by index, as effect boxes drive jalv's console.
PORTS = {"AMOUNT": 8, "MODE": 9}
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
OLD_SESSION = Path(__file__).resolve().parent / "sessions" / "saved-with-a-free-wheeling-port"
OLD_SESSION_NAME = "s"
# The label of the user preset Ardour saves for lv2file.
USER_PRESET = "Round trip"
# The snapshot with Amount's automation lane, and the amounts rendered to compare its export with
# (interpolated between; steps of 0.05 did as well here, 0.1 did not).
AUTOMATED = "automated"
LANE_AMOUNTS = [i / 50 for i in range(51)]
# How late (or early) the export may follow the lane: searched up to 100 ms either way; the LV2
# 30 ms late measured (the glide), the VST3 7 ms. How far from the renders along it (6.5e-4 at
# most measured). The largest step of that difference from one frame to the next: 1.5e-4 in most
# runs, up to 5.2e-4 where a loud kick meets an amount near 1 (there the output does not follow the
# amount linearly between the renders); an amount that jumped by 0.02 would step about 1.8e-3 at a
# typical frame.
LANE_SEARCH_FRAMES = 4410
LANE_LATE_FRAMES = 2205
LANE_TOLERANCE = 2e-3
LANE_STEP = 1.5e-3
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
    and done(), when given, holds; prepare(), when given, clears what a failed try left behind.
    Returns what the successful try printed."""
    for attempt in range(1, TRIES + 1):
        if prepare is not None:
            prepare()
        start = time.monotonic()
        try:
            result = subprocess.run(command, env=env, capture_output=True, text=True, timeout=timeout)
            ok = (result.returncode == 0 or tolerated(result)) and (done is None or done())
            if ok and result.returncode != 0:
                print(f"{label}: {command[0]} aborted on exit after its work", flush=True)
            printed = result.stdout + result.stderr
        except subprocess.TimeoutExpired:
            ok, printed = False, "timed out"
        print(f"{label}: try {attempt} {'ok' if ok else 'failed'} in {time.monotonic() - start:.1f} s", flush=True)
        if ok:
            retries[label] = attempt - 1
            return printed
        log = printed[-4000:]
        print(log, flush=True)
        if f"Error: {SESSION_SCRIPT}" in log:
            break  # the script's own error: trying again cannot help
    raise AssertionError(f"{label} failed")


def ignored_data(log):
    """The warnings of data Ardour ignored while loading a session."""
    return [line for line in log.splitlines() if "WARNING" in line.upper() and "ignor" in line.lower()]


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


def render(source, target, *options):
    """kalvo-render's float output for source, with these options."""
    subprocess.run([str(RENDER), str(source), str(target), "--float", *options], check=True, capture_output=True)
    return target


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
        cls.reopen_log = run_step("reopen", [ARDOUR_LUA, str(SESSION_SCRIPT), "reopen", str(cls.session), NAME, str(reopen_report)],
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

        cls.clip_file = cls.work / "clip.wav"
        write_stereo_float(cls.clip_file, cls.left, cls.right)
        cls.expected = render(cls.clip_file, cls.work / "expected.wav", "--mode", MODE_NAME, "--amount", str(AMOUNT))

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

    def test_reopening_ignores_nothing_the_session_saved(self):
        # Ardour saves an automation list for every input control port, and refused the one of a
        # port that hosts must not automate (the free-wheeling flag) on every load.
        self.assertEqual(ignored_data(self.reopen_log), [])

    @unittest.skipUnless(FORMAT == "LV2", "the port was the LV2's")
    def test_session_saved_with_the_free_wheeling_port_loads_with_its_values(self):
        # Saved by Ardour 7.3 with KALVO's ports before the free-wheeling one went (its audio
        # files left out: Ardour plays silence for them), at this test's settings.
        session = self.work / "old"
        shutil.copytree(OLD_SESSION, session)
        logs = []
        for load in ("first", "second"):
            report = self.work / f"old-{load}.txt"
            logs.append(run_step(f"old session, {load} load", [ARDOUR_LUA, str(SESSION_SCRIPT), "reopen", str(session),
                                                               OLD_SESSION_NAME, str(report)],
                                 self.env, lambda: "done" in read_report(report)))
            shown = read_report(report)
            self.assertAlmostEqual(float(shown["Amount.value"][0]), AMOUNT, places=6)
            self.assertEqual(float(shown["Mode.value"][0]), MODE_INDEX)
            self.assertEqual((shown["bypass.active"], shown["bypass.latency"]), (["true"], ["49"]))
        # What the port left is dropped on the first load, with a warning, and not saved again.
        self.assertNotEqual(ignored_data(logs[0]), [])
        self.assertEqual(ignored_data(logs[1]), [])

    def test_controls_show_the_values_when_set_and_after_reopening(self):
        for key in ("Amount.value", "Mode.value", "Amount.integer", "Mode.integer", "Mode.enumeration",
                    "Mode.upper", "latency"):
            print(f"{FORMAT} {key}: created {self.created.get(key)}, reopened {self.reopened.get(key)}")
        self.assertEqual(self.created["latency"], ["49"])
        # Ardour's LV2 Mode control counts the choices, its VST3 one runs 0 to 1.
        mode = MODE_INDEX if FORMAT == "LV2" else MODE_INDEX / 4
        for label, shown in (("created", self.created), ("reopened", self.reopened)):
            with self.subTest(label):
                self.assertAlmostEqual(float(shown["Amount.value"][0]), AMOUNT, places=6)
                self.assertEqual(shown["Amount.integer"], ["false"])
                self.assertAlmostEqual(float(shown["Mode.value"][0]), mode, places=6)
                if FORMAT == "LV2":
                    # The port is an enumeration of whole steps from 0 to 4.
                    self.assertEqual((shown["Mode.integer"], shown["Mode.enumeration"], float(shown["Mode.upper"][0])),
                                     (["true"], ["true"], 4.0))

    def test_jalv_plays_the_state_ardour_saved_as_the_renderer_does(self):
        if FORMAT != "LV2":
            self.skipTest("jalv hosts LV2")
        self.check_jalv_against_renderer("state", ["-l", str(self.state_dir)], ["--state", str(self.state_file)])

    def test_jalv_sets_the_ports(self):
        if FORMAT != "LV2":
            self.skipTest("jalv hosts LV2")
        values = {"AMOUNT": AMOUNT, "MODE": MODE_INDEX}
        # By symbol on jalv's command line, before the plug-in runs; by index at its console, while
        # it runs, as effect boxes do (jalv answers each with the port's symbol and new value).
        cases = {
            "symbols": ([option for symbol, value in values.items() for option in ("-c", f"{symbol}={value}")], ()),
            "console": ([], [(f"set {PORTS[symbol]} {value}", rf"\b{symbol}\s*=\s*{value}") for symbol, value in values.items()]),
        }
        for label, (options, console) in cases.items():
            with self.subTest(label):
                self.check_jalv_against_renderer(label, options, ["--mode", MODE_NAME, "--amount", str(AMOUNT)], console)

    def check_jalv_against_renderer(self, label, jalv_options, render_options, console=()):
        for attempt in range(1, TRIES + 1):
            try:
                matched, total, difference = self.jalv_against_renderer(f"{label}-{attempt}", jalv_options,
                                                                        render_options, console)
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

    def jalv_against_renderer(self, name, jalv_options, render_options, console):
        recording = self.work / f"jalv-{name}.wav"
        # The user presets Ardour saves are in its home's ~/.lv2.
        lv2_path = f"{BUNDLE.parent}:{Path(self.env['HOME']) / '.lv2'}"
        played, heard = jalv_capture.capture(URI, jalv_options, lv2_path, JALV_SECONDS, recording, console)
        self.assertGreater(max(abs(v) for v in heard), 0.1)

        played_file = self.work / f"jalv-input-{name}.wav"
        write_stereo_float(played_file, played[0::2], played[1::2])
        # The plug-in has run since before the recording: its latency is part of the stream.
        rendered = interleaved(render(played_file, self.work / f"jalv-expected-{name}.wav", "--no-latency-trim",
                                      *render_options))

        cycle = 2 * jalv_capture.PERIOD
        differences = [max(abs(a - b) for a, b in zip(heard[start:start + cycle], rendered[start:start + cycle]))
                       for start in range(2 * JALV_SETTLE_FRAMES, len(heard) - cycle + 1, cycle)]
        matching = [d for d in differences if d < TOLERANCE]
        return len(matching), len(differences), max(matching, default=float("inf"))

    def test_lv2file_and_jalv_play_a_preset_saved_in_ardour_as_the_renderer_does(self):
        if FORMAT != "LV2":
            self.skipTest("lv2file hosts LV2")
        report = self.work / "save-preset.txt"
        run_step("save preset", [ARDOUR_LUA, str(SESSION_SCRIPT), "save-preset", str(self.session), NAME, USER_PRESET,
                                 str(report)], self.env, lambda: "done" in read_report(report))
        (preset_uri,) = read_report(report)["preset.uri"]
        print(f"Ardour saved the preset {preset_uri}")

        # jalv starts at the defaults and takes the preset at its console, as a user loads one:
        # "presets" lists (and loads) the presets, "preset URI" applies one and answers with the
        # ports it set.
        self.check_jalv_against_renderer("preset", [], ["--mode", MODE_NAME, "--amount", str(AMOUNT)],
                                         [("presets", re.escape(preset_uri)),
                                          (f"preset {preset_uri}", rf"\bMODE\s*=\s*{MODE_INDEX}")])

        played = self.work / "lv2file-preset.wav"
        env = dict(self.env, LV2_PATH=f"{BUNDLE.parent}:{Path(self.env['HOME']) / '.lv2'}")
        result = subprocess.run(["lv2file", "-i", str(self.clip_file), "-o", str(played), "-P", USER_PRESET,
                                 "--ignore-clipping", URI], env=env, capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        expected = render(self.clip_file, self.work / "preset-expected.wav", "--no-latency-trim",
                          "--mode", MODE_NAME, "--amount", str(AMOUNT))
        # lv2file applies the preset before the first block, so there is no glide from the defaults:
        # the same code on the same samples, bit for bit from the first sample.
        played, expected = interleaved(played), interleaved(expected)
        difference = max_difference(played, expected)
        print(f"lv2file with the preset against kalvo-render, from the first sample: {difference:.3g}")
        self.assertEqual(len(played), len(expected))
        self.assertEqual(difference, 0.0)

    def test_export_follows_an_amount_lane_without_clicks(self):
        report = self.work / "automate.txt"
        run_step("automate", [ARDOUR_LUA, str(SESSION_SCRIPT), "automate", str(self.session), NAME, AUTOMATED,
                              str(report)], self.env, lambda: "done" in read_report(report))
        lane = read_report(report)
        self.assertEqual(lane["ramp.playing"], ["true"])
        exported = interleaved(self.export("automated export", AUTOMATED)).reshape(-1, 2)
        frames = min(len(exported), len(self.left))
        exported = exported[:frames]
        first = int(lane["ramp.start"][0]) - int(lane["session.start"][0])
        length = int(lane["ramp.end"][0]) - int(lane["ramp.start"][0])

        # Outside Extra the compressors do not depend on Amount, so each frame of the export is the
        # render at the amount heard then: the renders at fixed amounts, interpolated between, at
        # the lane's value a few frames away (the glide, and where in a cycle the host takes it).
        renders = np.stack([interleaved(render(self.clip_file, self.work / f"amount-{amount}.wav", "--mode", MODE_NAME,
                                               "--amount", str(amount))).reshape(-1, 2)[:frames]
                            for amount in LANE_AMOUNTS]).astype(np.float32)
        frame = np.arange(frames)

        def residual(late):
            position = np.clip((frame - late - first) / length, 0.0, 1.0) * (len(LANE_AMOUNTS) - 1)
            low = np.minimum(position.astype(int), len(LANE_AMOUNTS) - 2)
            share = (position - low)[:, None]
            return exported - (renders[low, frame] * (1 - share) + renders[low + 1, frame] * share)

        def worst(late):
            return np.abs(residual(late)).max()

        coarse = min(range(-LANE_SEARCH_FRAMES, LANE_SEARCH_FRAMES + 1, 21), key=worst)
        late = min(range(coarse - 21, coarse + 22), key=worst)
        difference = worst(late)
        # A click is a jump the renders do not make: the residual steps from one frame to the next.
        step = np.abs(np.diff(residual(late), axis=0)).max()
        print(f"{FORMAT} export with the Amount lane: the renders along the lane {late} frames late, within "
              f"{difference:.3g}, largest step from them {step:.3g}; the renders at 0 and 1 differ from it by "
              f"{np.abs(exported - renders[0]).max():.3g} and {np.abs(exported - renders[-1]).max():.3g}")
        self.assertLessEqual(abs(late), LANE_LATE_FRAMES)
        self.assertLess(difference, LANE_TOLERANCE)
        self.assertLess(step, LANE_STEP)

    def test_reopened_and_saved_state_holds_the_values(self):
        if FORMAT != "LV2":
            self.skipTest("Ardour keeps a VST3's state inside its session file")
        self.assertAlmostEqual(self.stored["AMOUNT"], AMOUNT, places=6)
        self.assertEqual(self.stored["MODE"], MODE_INDEX)

    def test_reopening_touching_and_saving_keeps_the_values_not_touched(self):
        if FORMAT != "LV2":
            self.skipTest("Ardour keeps a VST3's state inside its session file")
        # Touching one control and saving must leave the other as it was, in Ardour's controls and
        # in the stored state; a save without a touch must keep both.
        expected = {"Amount": AMOUNT, "Mode": MODE_INDEX}
        for label, value in (("Amount", 0.4), ("Mode", 1), ("-", 0)):
            report = self.work / f"touch-{label}.txt"
            run_step(f"touch {label}", [ARDOUR_LUA, str(SESSION_SCRIPT), "touch", str(self.touched_session), NAME,
                                        label, str(value), str(report)], self.env, lambda: "done" in read_report(report))
            shown = read_report(report)
            stored = stored_parameters(self.touched_session)
            print(f"reopened, shown Amount {shown['Amount.value']} Mode {shown['Mode.value']}; "
                  f"touched {label} ({value}) and saved: stored {stored}")
            for control, before in expected.items():
                self.assertAlmostEqual(float(shown[f"{control}.value"][0]), before, places=6)
            if label != "-":
                expected[label] = value
            self.assertAlmostEqual(stored["AMOUNT"], expected["Amount"], places=6)
            self.assertEqual(stored["MODE"], expected["Mode"])

    def test_default_preset_is_listed_and_restores_the_defaults(self):
        if FORMAT != "LV2":
            self.skipTest("the LV2 preset")
        self.assertIn("Default", self.reopened.get("preset", []))
        report = self.work / "preset.txt"
        run_step("preset", [ARDOUR_LUA, str(SESSION_SCRIPT), "preset", str(self.session), NAME, "Default", "preset",
                            str(report)], self.env, lambda: "done" in read_report(report))
        shown = read_report(report)
        print(f"{FORMAT} Ardour shows Amount {shown['before.Amount.value']}, Mode {shown['before.Mode.value']}; "
              f"after the Default preset Amount {shown['Amount.value']}, Mode {shown['Mode.value']}")
        # The preset carries the ports' values, so Ardour's controls follow it.
        self.assertAlmostEqual(float(shown["before.Amount.value"][0]), AMOUNT, places=6)
        self.assertEqual(float(shown["before.Mode.value"][0]), MODE_INDEX)
        self.assertEqual((float(shown["Amount.value"][0]), float(shown["Mode.value"][0])), (0.0, 0.0))
        self.assertEqual(stored_parameters(self.session), {"AMOUNT": 0.0, "MODE": 0.0})

if __name__ == "__main__":
    unittest.main(verbosity=2)
