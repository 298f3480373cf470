#!/usr/bin/env python3
"""Drives the built kalvo-render as a user would: renders, options and every kind of bad input."""

import aifc
import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import unittest
import wave
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from wavfile import read_wav  # noqa: E402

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


def samples_24(raw):
    return [int.from_bytes(raw[i : i + 3], "little", signed=True) for i in range(0, len(raw), 3)]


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
        channels, rate, width, tag, frames, _ = read_wav(out)
        self.assertEqual((channels, rate, width, tag, frames), (2, RATE, 3, 1, 20000))

    def test_float_output(self):
        out = self.dir / "out.wav"
        self.assert_renders(self.input, out, "--float")
        _, _, width, tag, frames, _ = read_wav(out)
        self.assertEqual((width, tag, frames), (4, 3, 20000))

    def test_same_input_and_settings_give_the_same_bytes(self):
        a, b = self.dir / "a.wav", self.dir / "b.wav"
        self.assert_renders(self.input, a, "--mode", "Extra", "--amount", "0.9")
        self.assert_renders(self.input, b, "--mode", "Extra", "--amount", "0.9")
        self.assertEqual(a.read_bytes(), b.read_bytes())

    def test_settings_change_the_result(self):
        a, b = self.dir / "a.wav", self.dir / "b.wav"
        self.assert_renders(self.input, a, "--mode", "Bass", "--amount", "1")
        self.assert_renders(self.input, b, "--mode", "Pad", "--amount", "1")
        self.assertNotEqual(read_wav(a)[5], read_wav(b)[5])

    def test_block_size_does_not_change_steady_settings(self):
        a, b = self.dir / "a.wav", self.dir / "b.wav"
        self.assert_renders(self.input, a, "--mode", "Vocal", "--amount", "0.5", "--block", "1")
        self.assert_renders(self.input, b, "--mode", "Vocal", "--amount", "0.5", "--block", "4096")
        # The oversampler's vectorised filters round differently at block edges: a few
        # 24-bit steps at most, never more.
        pairs = zip(samples_24(read_wav(a)[5]), samples_24(read_wav(b)[5]))
        self.assertLessEqual(max(abs(x - y) for x, y in pairs), 4)

    def test_latency_trim_lines_the_output_up(self):
        trimmed, raw = self.dir / "trimmed.wav", self.dir / "raw.wav"
        self.assert_renders(self.input, trimmed, "--amount", "0.3")
        self.assert_renders(self.input, raw, "--amount", "0.3", "--no-latency-trim")
        t, r = read_wav(trimmed)[5], read_wav(raw)[5]
        frame = 2 * 3
        shifts = [s for s in range(1, 400) if t[: len(t) - s * frame] == r[s * frame :]]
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
        with aifc.open(str(source), "wb") as a:
            a.setnchannels(1)
            a.setsampwidth(2)
            a.setframerate(48000)
            a.writeframes(b"".join(struct.pack(">h", int(8000 * math.sin(i / 10))) for i in range(4800)))
        out = self.dir / "out.wav"
        self.assert_renders(source, out, "--amount", "1")
        channels, rate, _, _, frames, _ = read_wav(out)
        self.assertEqual((channels, rate, frames), (1, 48000, 4800))

    def test_help(self):
        result = self.assert_renders("--help")
        self.assertIn("--no-latency-trim", result.stdout)

    def test_bad_input_fails_cleanly(self):
        text = self.dir / "notes.wav"
        text.write_text("not audio")
        folder = self.dir / "folder.wav"
        folder.mkdir()
        link = self.dir / "link.wav"
        link.symlink_to(self.input)
        bad_state = self.dir / "bad.bin"
        bad_state.write_bytes(b"VC2!garbage")
        out = self.dir / "out.wav"
        cases = {
            "missing input": ([self.dir / "missing.wav", out], "does not exist"),
            "input is a folder": ([folder, out], "does not exist"),
            "unsupported format": ([text, out], "not a WAV or AIFF"),
            "unknown mode": ([self.input, out, "--mode", "pad"], "unknown mode"),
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


if __name__ == "__main__":
    unittest.main(verbosity=2)
