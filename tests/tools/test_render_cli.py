#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""Drives the built kalvo-render as a user would: renders, options and every kind of bad input."""

import math
import os
import pty
import random
import struct
import subprocess
import sys
import tempfile
import unittest
import wave
from pathlib import Path

import numpy as np
import soundfile

RENDER = Path(sys.argv.pop(1))
RATE = 44100


def write_wav(path, channels, frames, rate=RATE):
    random.seed(7)
    with wave.open(str(path), "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        data = bytearray()
        for i in range(frames):
            for ch in range(channels):
                value = 0.4 * math.sin(2 * math.pi * (110 + 110 * ch) * i / rate) + 0.1 * (random.random() - 0.5)
                data += struct.pack("<h", int(32767 * value))
        w.writeframes(bytes(data))


def samples_24(path):
    """The 24-bit samples of a file, as integers."""
    return soundfile.read(path, dtype="int32")[0] >> 8


def state_block(xml_body):
    text = ('<?xml version="1.0" encoding="UTF-8"?> ' + xml_body).encode()
    return struct.pack("<II", 0x21324356, len(text)) + text + b"\0"


class RenderCliTest(unittest.TestCase):
    def setUp(self):
        self.dir = Path(tempfile.mkdtemp())
        self.input = self.dir / "in.wav"
        write_wav(self.input, 2, 20000)

    def render(self, *args):
        return subprocess.run([str(RENDER), *map(str, args)], capture_output=True, text=True)

    def assert_renders(self, *args):
        result = self.render(*args)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result

    def test_writes_24_bit_wav_at_the_input_rate_and_length(self):
        out = self.dir / "out.wav"
        self.assert_renders(self.input, out, "--mode", "Perc", "--amount", "0.7")
        info = soundfile.info(out)
        self.assertEqual((info.channels, info.samplerate, info.format, info.subtype, info.frames), (2, RATE, "WAV", "PCM_24", 20000))

    def test_float_output(self):
        out = self.dir / "out.wav"
        self.assert_renders(self.input, out, "--float")
        info = soundfile.info(out)
        self.assertEqual((info.format, info.subtype, info.frames), ("WAV", "FLOAT", 20000))

    def test_same_input_and_settings_give_the_same_bytes(self):
        a, b = self.dir / "a.wav", self.dir / "b.wav"
        self.assert_renders(self.input, a, "--mode", "Extra", "--amount", "0.9")
        self.assert_renders(self.input, b, "--mode", "Extra", "--amount", "0.9")
        self.assertEqual(a.read_bytes(), b.read_bytes())

    def test_settings_change_the_result(self):
        a, b = self.dir / "a.wav", self.dir / "b.wav"
        self.assert_renders(self.input, a, "--mode", "Bass", "--amount", "1")
        self.assert_renders(self.input, b, "--mode", "Pad", "--amount", "1")
        self.assertFalse(np.array_equal(soundfile.read(a)[0], soundfile.read(b)[0]))

    def test_block_size_does_not_change_steady_settings(self):
        a, b = self.dir / "a.wav", self.dir / "b.wav"
        self.assert_renders(self.input, a, "--mode", "Vocal", "--amount", "0.5", "--block", "1")
        self.assert_renders(self.input, b, "--mode", "Vocal", "--amount", "0.5", "--block", "4096")
        # The oversampler's vectorised filters round differently at block edges: a few
        # 24-bit steps at most, never more.
        self.assertLessEqual(np.abs(samples_24(a) - samples_24(b)).max(), 4)

    def test_latency_trim_lines_the_output_up(self):
        trimmed, raw = self.dir / "trimmed.wav", self.dir / "raw.wav"
        self.assert_renders(self.input, trimmed, "--amount", "0.3")
        self.assert_renders(self.input, raw, "--amount", "0.3", "--no-latency-trim")
        t, r = samples_24(trimmed), samples_24(raw)
        shifts = [s for s in range(1, 400) if np.array_equal(t[: len(t) - s], r[s:])]
        self.assertEqual(len(shifts), 1, "the trimmed output is the raw output moved earlier by the latency")
        self.assertEqual(len(t), len(r))

    def test_state_file_sets_mode_and_amount(self):
        state = self.dir / "state.bin"
        state.write_bytes(state_block('<Parameters><PARAM id="AMOUNT" value="0.5"/><PARAM id="MODE" value="3.0"/></Parameters>'))
        a, b = self.dir / "a.wav", self.dir / "b.wav"
        self.assert_renders(self.input, a, "--state", state)
        self.assert_renders(self.input, b, "--mode", "Pad", "--amount", "0.5")
        self.assertEqual(a.read_bytes(), b.read_bytes())

    def test_reads_mono_aiff(self):
        source = self.dir / "mono.aiff"
        samples = np.array([int(8000 * math.sin(i / 10)) for i in range(4800)], dtype=np.int16)
        soundfile.write(source, samples, 48000, "PCM_16", format="AIFF")
        out = self.dir / "out.wav"
        self.assert_renders(source, out, "--amount", "1")
        info = soundfile.info(out)
        self.assertEqual((info.channels, info.samplerate, info.frames), (1, 48000, 4800))

    def test_help(self):
        result = self.assert_renders("--help")
        self.assertIn("--no-latency-trim", result.stdout)

    def test_bad_input_fails_cleanly(self):
        text = self.dir / "notes.wav"
        text.write_text("not audio")
        folder = self.dir / "folder.wav"
        folder.mkdir()
        spaced = self.dir / "my songs"
        spaced.mkdir()
        link = self.dir / "link.wav"
        link.symlink_to(self.input)
        bad_state = self.dir / "bad.bin"
        bad_state.write_bytes(b"VC2!garbage")
        out = self.dir / "out.wav"
        cases = {
            "missing input": ([self.dir / "missing.wav", out], "does not exist"),
            "input is a folder": ([folder, out], f"{folder}: is a folder: to render the files in it, give them and an output folder, "
                                                 f"as in kalvo-render {folder}/* --out-dir OUT"),
            "input is a folder with a space": ([spaced, out], f"kalvo-render '{spaced}'/* --out-dir"),
            "unsupported format": ([text, out], "not an audio file"),
            "unknown mode": ([self.input, out, "--mode", "loud"], "unknown mode"),
            "amount above range": ([self.input, out, "--amount", "1.5"], "out of range"),
            "amount below range": ([self.input, out, "--amount", "-0.1"], "out of range"),
            "amount not a number": ([self.input, out, "--amount", "loud"], "not a number"),
            "amount nan": ([self.input, out, "--amount", "nan"], "not a number"),
            "block not a number": ([self.input, out, "--block", "0"], "block size"),
            "missing state file": ([self.input, out, "--state", self.dir / "none.bin"], "cannot read state"),
            "foreign state file": ([self.input, out, "--state", bad_state], "not a KALVO state"),
            "unwritable output folder": ([self.input, self.dir / "no" / "out.wav"], "does not exist"),
            "output equals input": ([self.input, self.input], "is the input"),
            "output is a link to the input": ([self.input, link], "is the input"),
            "unknown option": ([self.input, out, "--loud"], "unknown option"),
            "one file only": ([self.input], "expected an input and an output"),
            "unknown output extension": ([self.input, self.dir / "out.take"], "cannot tell the format of out.take"),
            "mp3 output": ([self.input, self.dir / "out.mp3"], "out.mp3: KALVO reads MP3 but writes only WAV, AIFF and FLAC"),
            "ogg output": ([self.input, self.dir / "out.ogg"], "out.ogg: KALVO reads Ogg Vorbis but writes only"),
            "output is a folder": ([self.input, f"{folder}/"], f"{folder} is a folder: name an output file in it"),
            "output is an existing folder": ([self.input, folder], "is a folder: name an output file in it, such as"),
            "unknown format": ([self.input, out, "--format", "mp3"], "unknown format"),
            "float into flac": ([self.input, self.dir / "out.flac", "--float"], "integer samples only"),
            "no workers": ([self.input, out, "-j", "0"], "-j"),
            "output folder is a file": ([self.input, "--out-dir", self.input], "is a file"),
            "out-dir without inputs": (["--out-dir", self.dir], "expected input files"),
        }
        before = self.input.read_bytes()
        for name, (args, message) in cases.items():
            with self.subTest(name):
                result = self.render(*args)
                self.assertNotEqual(result.returncode, 0)
                lines = result.stderr.strip().splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertTrue(lines[0].startswith("kalvo-render: "), lines[0])
                self.assertIn(message, lines[0])
                self.assertFalse(out.exists())
                self.assertEqual(self.input.read_bytes(), before)
        self.assertEqual([p.name for p in self.dir.iterdir() if p.name.startswith(".")], [], "no temporary file left behind")

    def test_failed_render_keeps_an_existing_output(self):
        out = self.dir / "out.wav"
        out.write_bytes(b"previous result")
        result = self.render(self.dir / "notes.txt", out)
        self.assertNotEqual(result.returncode, 0)
        self.assertEqual(out.read_bytes(), b"previous result")


def signal(channels, frames, rate):
    """A 16-bit-exact signal, so every lossless format holds exactly the same samples: one
    row of 32-bit floats per frame."""
    random.seed(5)
    return np.array([[round(32767 * (0.5 * math.sin(2 * math.pi * (90 + 200 * ch) * i / rate) + 0.1 * (random.random() - 0.5))) / 32768
                      for ch in range(channels)] for i in range(frames)], dtype=np.float32)


class FormatsAndBatchTest(unittest.TestCase):
    """Other formats than WAV, and many files at once."""

    def setUp(self):
        self.dir = Path(tempfile.mkdtemp())
        self.samples = signal(2, 12000, 48000)
        self.wav = self.dir / "in.wav"
        soundfile.write(self.wav, self.samples, 48000, "PCM_16", format="WAV")

    def render(self, *args):
        return subprocess.run([str(RENDER), *map(str, args)], capture_output=True, text=True)

    def assert_renders(self, *args):
        result = self.render(*args)
        self.assertEqual(result.returncode, 0, result.stderr)
        # Loud settings clip integer outputs, which is said whatever stderr is.
        progress = [line for line in result.stderr.splitlines() if ": clipped " not in line]
        self.assertEqual(progress, [], "no progress bar when stderr is not a terminal")
        return result

    def single(self, source, *args, name="single.wav"):
        out = self.dir / name
        self.assert_renders(source, out, *args)
        return out.read_bytes()

    def test_reads_every_format(self):
        reference = self.single(self.wav, "--mode", "Perc", "--amount", "0.8")
        lossless = {"aiff": ("AIFF", "PCM_16"), "flac": ("FLAC", "PCM_16"), "rf64": ("RF64", "PCM_16")}
        lossy = {"ogg": ("OGG", "VORBIS"), "mp3": ("MP3", "MPEG_LAYER_III")}
        for extension, (format, subtype) in {**lossless, **lossy}.items():
            with self.subTest(extension):
                source = self.dir / f"in.{extension}"
                soundfile.write(source, self.samples, 48000, subtype, format=format)
                rendered = self.single(source, "--mode", "Perc", "--amount", "0.8")
                if extension in lossless:
                    self.assertEqual(rendered, reference, "the same samples give the same result in any container")
                else:
                    info = soundfile.info(self.dir / "single.wav")
                    self.assertEqual((info.channels, info.samplerate, info.frames), (2, 48000, soundfile.info(source).frames))
                    self.assertGreater(np.abs(soundfile.read(self.dir / "single.wav")[0]).max(), 0.1)

    def test_writes_the_format_its_name_or_the_option_asks_for(self):
        settings = ("--mode", "Extra", "--amount", "0.6")
        cases = {
            "out.aiff": ((), ("AIFF", "PCM_24")),
            "out.AIF": ((), ("AIFF", "PCM_24")),
            "out.flac": ((), ("FLAC", "PCM_24")),
            "out.aiff float": (("--float",), ("AIFF", "FLOAT")),
            "out.take": (("--format", "FLAC"), ("FLAC", "PCM_24")),
            "out.wav": (("--format", "aiff"), ("AIFF", "PCM_24")),
        }
        for case, (options, format) in cases.items():
            with self.subTest(case):
                self.single(self.wav, *settings, *options, name="ref.wav")
                out = self.dir / case.split()[0]
                self.assert_renders(self.wav, out, *settings, *options)
                info = soundfile.info(out)
                self.assertEqual(((info.format, info.subtype), info.channels, info.samplerate, info.frames), (format, 2, 48000, 12000))
                self.assertTrue(np.array_equal(soundfile.read(out, dtype="int32")[0], soundfile.read(self.dir / "ref.wav", dtype="int32")[0]),
                                "every format holds the WAV's samples")
                self.assertEqual(self.single(self.wav, *settings, *options, name=out.name), out.read_bytes(), "equal renders are equal files")

    def test_mode_names_in_any_case(self):
        renders = {name: self.single(self.wav, "--mode", name, "--amount", "1") for name in ("bass", "BASS", "Bass")}
        self.assertEqual(len(set(renders.values())), 1)
        self.assertNotEqual(renders["bass"], self.single(self.wav, "--mode", "pad", "--amount", "1"))

    def batch_inputs(self):
        mono = self.dir / "mono.aiff"
        soundfile.write(mono, signal(1, 9000, 44100), 44100, "PCM_16", format="AIFF")
        flac = self.dir / "take.flac"
        soundfile.write(flac, signal(2, 15000, 96000), 96000, "PCM_16", format="FLAC")
        return [self.wav, mono, flac]

    def test_batch_gives_what_single_renders_give(self):
        inputs = self.batch_inputs()
        settings = ("--mode", "Vocal", "--amount", "0.7", "--block", "300")
        for workers in ("1", "2"):
            with self.subTest(workers=workers):
                out_dir = self.dir / f"out-{workers}"
                out_dir.mkdir()
                self.assert_renders(*inputs, "--out-dir", out_dir, "-j", workers, *settings)
                self.assertEqual(sorted(p.name for p in out_dir.iterdir()), ["in.wav", "mono.aiff", "take.flac"])
                for source in inputs:
                    # A worker's processor, reused after files of other layouts and rates, starts afresh.
                    self.assertEqual((out_dir / source.name).read_bytes(), self.single(source, *settings, name="single" + source.suffix))

        converted = self.dir / "converted"
        converted.mkdir()
        self.assert_renders(*inputs, "--out-dir", converted, "--format", "wav", "--amount", "0.5")
        self.assertEqual(sorted(p.name for p in converted.iterdir()), ["in.wav", "mono.wav", "take.wav"])

    def test_failed_files_are_named_and_the_others_still_render(self):
        inputs = self.batch_inputs()
        broken = self.dir / "broken.wav"
        broken.write_bytes(b"RIFF" + bytes(60))
        missing = self.dir / "missing.wav"
        out_dir = self.dir / "out"
        out_dir.mkdir()
        result = self.render(inputs[0], broken, inputs[1], missing, inputs[2], "--out-dir", out_dir, "-j", "2", "--amount", "0.5")
        self.assertNotEqual(result.returncode, 0)
        lines = sorted(result.stderr.strip().splitlines())
        self.assertEqual(len(lines), 2, result.stderr)
        self.assertIn(str(broken), lines[0])
        self.assertIn(str(missing), lines[1])
        self.assertEqual(sorted(p.name for p in out_dir.iterdir()), ["in.wav", "mono.aiff", "take.flac"], "no half-written or hidden file")

    def test_inputs_that_share_a_name_are_refused(self):
        other = self.dir / "other"
        other.mkdir()
        soundfile.write(other / "in.flac", self.samples, 48000, "PCM_16", format="FLAC")
        out_dir = self.dir / "out"
        out_dir.mkdir()
        result = self.render(self.wav, other / "in.flac", "--out-dir", out_dir, "--format", "wav")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("would both be written", result.stderr)
        self.assertEqual(list(out_dir.iterdir()), [])

    def test_progress_bar_only_on_a_terminal(self):
        def stderr_on_terminal(*args):
            leader, follower = pty.openpty()
            with subprocess.Popen([str(RENDER), *map(str, args)], stderr=follower, stdout=subprocess.DEVNULL) as process:
                os.close(follower)
                seen = b""
                while True:
                    try:
                        chunk = os.read(leader, 4096)
                    except OSError:  # the terminal closes with the process
                        break
                    if not chunk:
                        break
                    seen += chunk
            os.close(leader)
            self.assertEqual(process.returncode, 0, seen)
            return seen.decode()

        out_dir = self.dir / "out"
        out_dir.mkdir()
        inputs = self.batch_inputs()
        shown = stderr_on_terminal(*inputs, "--out-dir", out_dir, "--amount", "0.5")
        self.assertIn("100%", shown)
        self.assertEqual(shown.count("\n"), 1, "one bar for the whole batch")
        self.assertEqual(stderr_on_terminal(*inputs, "--out-dir", out_dir, "--amount", "0.5", "--quiet"), "")


if __name__ == "__main__":
    unittest.main(verbosity=2)
