#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""kalvo-render where users met faults: interrupted batches, sample libraries with shared
file names, overs, truncated inputs, file errors and their reasons, mode labels and
read-only outputs."""

import os
import re
import resource
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

import numpy as np
import soundfile as sf

RENDER = Path(sys.argv.pop(1))
RATE = 48000
# How far two processors' builds of the MP3 decoder may differ, through the renderer.
MP3_DECODER_ROUNDING = 1e-5


def tone(seconds, peak, channels=2, seed=3):
    """Drum-like bursts over a low tone, scaled to the given peak."""
    rng = np.random.default_rng(seed)
    t = np.arange(int(seconds * RATE)) / RATE
    bursts = np.exp(-30 * (t % 0.25)) * rng.standard_normal(t.size)
    signal_ = 0.6 * np.sin(2 * np.pi * 60 * t) + bursts
    stereo = np.stack([signal_, np.roll(signal_, 100)][:channels], axis=1)
    return peak * stereo / np.max(np.abs(stereo))


def write(path, audio, subtype="PCM_16"):
    path.parent.mkdir(parents=True, exist_ok=True)
    sf.write(path, audio, RATE, subtype=subtype)
    return path


MPEG1_LAYER3_KBPS = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320]
MPEG1_RATES = [44100, 48000, 32000]


def without_first_frame(mp3):
    """An MP3 without its first frame, the Xing frame that gives its exact length."""
    assert mp3[:2] == b"\xff\xfb" and b"Xing" in mp3[:64], "an MPEG-1 layer III file that starts with its Xing frame"
    kbps, rate, padding = MPEG1_LAYER3_KBPS[mp3[2] >> 4], MPEG1_RATES[(mp3[2] >> 2) & 3], (mp3[2] >> 1) & 1
    return mp3[144 * kbps * 1000 // rate + padding:]


def ignoring_permissions_is_dropped():
    """The superuser writes anywhere; without these capabilities it meets permissions as a user does."""
    return ["setpriv", "--bounding-set=-dac_override,-dac_read_search"] if os.geteuid() == 0 else []


class RenderTest(unittest.TestCase):
    def setUp(self):
        self.dir = Path(tempfile.mkdtemp())

    def render(self, *args, prefix=(), **kwargs):
        return subprocess.run([*prefix, str(RENDER), *map(str, args)], capture_output=True, text=True, **kwargs)

    def assert_renders(self, *args):
        result = self.render(*args)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result

    def hidden_files(self, folder):
        return [p for p in folder.rglob(".*")]


class InterruptTest(RenderTest):
    """A stop signal sent to a running batch."""

    @classmethod
    def setUpClass(cls):
        cls.inputs_dir = Path(tempfile.mkdtemp())
        short = tone(1, 0.5)
        long = tone(45, 0.5)
        cls.inputs = [write(cls.inputs_dir / name, audio) for name, audio in
                      [("short1.wav", short), ("short2.wav", short), ("long1.wav", long), ("long2.wav", long)]]

    def interrupt(self, out, sig, **options):
        """Sends the signal once the short files are in place and a long one is being written."""
        process = subprocess.Popen([str(RENDER), *map(str, self.inputs), "--out-dir", str(out), "-j", "2", "--mode", "Perc"],
                                   stderr=subprocess.PIPE, text=True, **options)
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and not (
                (out / "short1.wav").exists() and (out / "short2.wav").exists()
                and any(p.name.startswith(".long") for p in out.glob(".*"))):
            time.sleep(0.005)
        process.send_signal(sig)
        _, stderr = process.communicate(timeout=60)
        return process.returncode, stderr

    def test_stop_signals_remove_unfinished_files_and_keep_finished_ones(self):
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                out = self.dir / sig.name
                status, stderr = self.interrupt(out, sig)
                self.assertEqual(status, -sig, f"ends as the signal would end it\n{stderr}")
                self.assertEqual(self.hidden_files(out), [], "no temporary file left behind")
                self.assertEqual(sorted(p.name for p in out.iterdir()), ["short1.wav", "short2.wav"])
                for name in ("short1.wav", "short2.wav"):
                    self.assertEqual(sf.info(out / name).frames, RATE, "finished outputs are whole")

    def test_a_signal_ignored_on_entry_stays_ignored(self):
        """As under nohup, or a non-interactive shell's background job and SIGINT."""
        out = self.dir / "nohup"
        status, stderr = self.interrupt(out, signal.SIGHUP, preexec_fn=lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN))
        self.assertEqual(status, 0, stderr)
        self.assertEqual(sorted(p.name for p in out.iterdir()), ["long1.wav", "long2.wav", "short1.wav", "short2.wav"])


class SampleLibraryTest(RenderTest):
    """Kits keep the same file names in different folders."""

    def setUp(self):
        super().setUp()
        self.library = self.dir / "library"
        self.kick = tone(0.3, 0.5, seed=1)
        self.inputs = [
            write(self.library / "kitA" / "kick.wav", self.kick),
            write(self.library / "kitA" / "snare.wav", tone(0.3, 0.5, seed=2)),
            write(self.library / "kitB" / "kick.wav", tone(0.3, 0.4, seed=3)),
            write(self.library / "kitB" / "tops" / "hat.flac", tone(0.2, 0.3, seed=4)),
            write(self.library / "kitC" / "kick.flac", tone(0.3, 0.3, seed=5)),
        ]

    def test_every_clash_is_named(self):
        out = self.dir / "out"
        result = self.render(*self.inputs, "--out-dir", out, "--format", "wav")
        self.assertEqual(result.returncode, 1)
        lines = result.stderr.splitlines()
        kicks = [str(p) for p in self.inputs if p.stem == "kick"]
        self.assertEqual(lines[0], f"kalvo-render: {kicks[0]}, {kicks[1]} and {kicks[2]} would all be written to {out / 'kick.wav'}")
        self.assertIn("--keep-folders", lines[-1])
        self.assertEqual(len(lines), 2, result.stderr)
        self.assertFalse(out.exists(), "nothing is made before the batch is accepted")

    def test_keep_folders_from_the_inputs_common_folder_or_a_given_base(self):
        single = self.dir / "single.wav"
        self.assert_renders(self.inputs[0], single, "--mode", "Perc", "--amount", "0.7")
        cases = {
            "common folder": ((), ""),
            "base above it": (("--relative-to", self.dir), "library/"),
        }
        for case, (options, prefix) in cases.items():
            with self.subTest(case):
                out = self.dir / "made" / "on" / "demand" / case.replace(" ", "-")
                self.assert_renders(*self.inputs, "--out-dir", out, "--keep-folders", *options, "--mode", "Perc", "--amount", "0.7")
                written = sorted(str(p.relative_to(out)) for p in out.rglob("*") if p.is_file())
                expected = sorted(prefix + name for name in
                                  ["kitA/kick.wav", "kitA/snare.wav", "kitB/kick.wav", "kitB/tops/hat.flac", "kitC/kick.flac"])
                self.assertEqual(written, expected)
                self.assertEqual((out / prefix / "kitA" / "kick.wav").read_bytes(), single.read_bytes())

    def test_bad_layouts_are_refused(self):
        a_file = self.dir / "a-file"
        a_file.write_text("")
        cases = {
            "input outside the base": ([*self.inputs, "--out-dir", self.dir / "o", "--relative-to", self.library / "kitA"], "is not inside"),
            "base missing": ([*self.inputs, "--out-dir", self.dir / "o", "--relative-to", self.dir / "none"], "does not exist"),
            "output folder is a file": ([*self.inputs, "--out-dir", a_file, "--keep-folders"], "is a file"),
            "keep folders without an output folder": ([self.inputs[0], self.dir / "x.wav", "--keep-folders"], "need --out-dir"),
        }
        for case, (args, message) in cases.items():
            with self.subTest(case):
                result = self.render(*args)
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)
                self.assertFalse((self.dir / "o").exists())


class OversTest(RenderTest):
    def test_integer_outputs_say_how_many_samples_clipped_and_how_to_keep_them(self):
        source = write(self.dir / "hot.wav", tone(2, 10 ** (-3 / 20)))
        settings = ("--mode", "Perc", "--amount", "0.7")
        floats = self.dir / "float.wav"
        result = self.assert_renders(source, floats, "--float", *settings)
        self.assertEqual(result.stderr, "", "floats keep the overs: nothing to say")
        audio, _ = sf.read(floats)
        overs = int(np.sum(np.abs(audio.astype(np.float32)) > 1.0))
        self.assertGreater(overs, 1, "the plug-in's own output goes beyond full scale")

        keeps = "--float keeps what goes beyond full scale"
        hints = {"out.wav": keeps, "out.aiff": keeps,
                 "out.flac": "FLAC holds integer samples only; a WAV or AIFF output with " + keeps}
        for name, hint in hints.items():
            with self.subTest(name):
                result = self.assert_renders(source, self.dir / name, *settings)
                self.assertEqual(result.stderr, f"kalvo-render: {source}: clipped {overs} samples in {self.dir / name}: {hint}\n")
                written, _ = sf.read(self.dir / name)
                np.testing.assert_allclose(written, np.clip(audio, -1, 1), atol=2 ** -22)

    def test_one_clipped_sample_is_one_sample(self):
        burst = np.zeros((RATE // 10, 1))
        burst[1000:1100, 0] = np.random.default_rng(3).standard_normal(100) * 0.3
        burst[2000] = 0.9
        source = write(self.dir / "burst.wav", burst, subtype="FLOAT")
        self.assert_renders(source, self.dir / "float.wav", "--amount", "0", "--float")
        peaks = np.sort(np.abs(sf.read(self.dir / "float.wav")[0]))[::-1]
        # AMOUNT 0 is linear: scaled between its two largest output samples, one goes beyond full scale.
        write(source, burst * 2 / (peaks[0] + peaks[1]), subtype="FLOAT")
        result = self.assert_renders(source, self.dir / "out.wav", "--amount", "0")
        self.assertIn(": clipped 1 sample in ", result.stderr)

    def test_quiet_sums_the_warnings_up_in_one_line(self):
        inputs = [write(self.dir / f"hot{i}.wav", 3 * tone(0.5, 1.0, seed=i), subtype="FLOAT") for i in range(3)]
        result = self.assert_renders(*inputs, "--out-dir", self.dir / "out", "--mode", "Perc", "--amount", "0.7", "--quiet")
        self.assertEqual(result.stderr, "kalvo-render: 3 files rendered with warnings (samples clipped, or an input that ends early): "
                                        "leave out --quiet to see them\n")


class DefaultAmountTest(RenderTest):
    def test_rendering_at_the_default_amount_says_so_once_unless_quiet(self):
        inputs = [write(self.dir / f"in{i}.wav", tone(0.2, 0.25, seed=i)) for i in range(3)]
        out = self.dir / "out"
        cases = {
            "no amount": ((), 1),
            "an amount": (("--amount", "0.5"), 0),
            "a state": (("--state", self.state()), 0),
            "quiet": (("--quiet",), 0),
        }
        for case, (options, notes) in cases.items():
            with self.subTest(case):
                result = self.assert_renders(*inputs, "--out-dir", out, *options)
                self.assertEqual(result.stderr.count("rendered at AMOUNT 0, which passes the audio through"), notes, result.stderr)
                self.assertEqual(len(result.stderr.splitlines()), notes, result.stderr)

    def state(self):
        """A saved state, as the Python module gives it."""
        text = b'<?xml version="1.0" encoding="UTF-8"?> <Parameters><PARAM id="AMOUNT" value="0.5"/></Parameters>'
        path = self.dir / "saved.state"
        path.write_bytes(struct.pack("<II", 0x21324356, len(text)) + text + b"\0")
        return path


class TruncatedInputTest(RenderTest):
    def test_a_file_cut_short_renders_what_is_there_with_a_warning(self):
        whole = write(self.dir / "whole.wav", tone(0.5, 0.5))
        data = whole.read_bytes()
        frames_there = 14400
        cut = self.dir / "cut.wav"
        cut.write_bytes(data[: 44 + 4 * frames_there + 2])  # a partial frame at the end too
        out = self.dir / "out.wav"
        result = self.assert_renders(cut, out, "--amount", "0.5")
        self.assertEqual(result.stderr, f"kalvo-render: {cut}: the file ends early: read {frames_there} of the 24000 frames its "
                                        "header promises (0.300 s of 0.500 s)\n")
        self.assertEqual(sf.info(out).frames, frames_there)
        self.assertEqual(self.render(whole, self.dir / "whole-out.wav", "--amount", "0.5").stderr, "", "a whole file gives no warning")

    def test_a_flac_file_cut_short_renders_with_a_warning(self):
        whole = write(self.dir / "whole.flac", tone(0.5, 0.5))
        cut = self.dir / "cut.flac"
        cut.write_bytes(whole.read_bytes()[: whole.stat().st_size // 2])
        out = self.dir / "out.wav"
        result = self.assert_renders(cut, out, "--amount", "0.5")
        self.assertRegex(result.stderr, r"^kalvo-render: \S+cut.flac: the file ends early: read \d+ of the 24000 frames")
        rendered, _ = sf.read(out)
        self.assertEqual(len(rendered), 24000, "the length its header gives, silence where the data ends")

    def test_an_ogg_file_cut_short_renders_what_its_decoder_gives_with_a_warning(self):
        """Its length is read from its last page, which a copy cut short has lost."""
        whole = self.dir / "whole.ogg"
        sf.write(whole, tone(2, 0.5), RATE, "VORBIS", format="OGG")
        cut = self.dir / "cut.ogg"
        cut.write_bytes(whole.read_bytes()[: whole.stat().st_size // 2])
        decoded = 0
        with sf.SoundFile(cut) as file:
            while len(block := file.read(4096)) > 0:
                decoded += len(block)
        self.assertGreater(decoded, 0)
        out = self.dir / "out.wav"
        result = self.assert_renders(cut, out, "--amount", "0.5")
        # Debian 13's libsndfile finds the last whole page of a cut file and gives its length
        # from there, so nothing says the file was cut; Debian 12's cannot tell the length.
        if sf.info(cut).frames == decoded:
            self.assertEqual(result.stderr, "")
        else:
            self.assertEqual(result.stderr, f"kalvo-render: {cut}: the file ends early: its end, which says how long it is, "
                                            f"is missing; rendered the {decoded} frames ({decoded / RATE:.3f} s) its decoder gave\n")
        self.assertEqual(sf.info(out).frames, decoded)
        self.assertEqual(self.render(whole, self.dir / "whole.wav", "--amount", "0.5").stderr, "", "a whole file gives no warning")

    def test_an_mp3_renders_what_its_decoder_gives_and_no_warning(self):
        """An MP3's header only estimates its length. Without its Xing frame the estimate
        comes from the first frame's bitrate: quiet first frames of a VBR file promise
        far more than the decoder gives."""
        rng = np.random.default_rng(1)
        audio = np.concatenate([np.zeros(RATE // 2), 0.5 * rng.standard_normal(RATE // 2)])
        tagged = self.dir / "tagged.mp3"
        sf.write(tagged, np.stack([audio, audio], axis=1), RATE, "MPEG_LAYER_III", format="MP3")
        song = self.dir / "song.mp3"
        song.write_bytes(without_first_frame(tagged.read_bytes()))
        decoded, _ = sf.read(song, dtype="float32")
        self.assertGreater(sf.info(song).frames, len(decoded) + 1152, "the header promises more than there is")

        settings = ("--mode", "Perc", "--amount", "0.5", "--float")
        result = self.assert_renders(song, self.dir / "out.wav", *settings)
        self.assertEqual(result.stderr, "")
        reference = write(self.dir / "decoded.wav", decoded, subtype="FLOAT")
        self.assert_renders(reference, self.dir / "reference.wav", *settings)
        # Exactly the decoded frames. The samples agree to the decoder's rounding: the renderer
        # may decode with another processor's build of the MP3 decoder than this test (arm64's
        # under qemu differs from amd64's by under 1e-6).
        rendered, expected = sf.read(self.dir / "out.wav")[0], sf.read(self.dir / "reference.wav")[0]
        self.assertEqual(rendered.shape, expected.shape, "exactly the decoded audio, rendered")
        self.assertLess(np.abs(rendered - expected).max(), MP3_DECODER_ROUNDING)


class ErrorReasonTest(RenderTest):
    """Every file error carries the system's reason."""

    def test_file_errors_say_why(self):
        source = write(self.dir / "in.wav", tone(0.5, 0.5))
        locked = self.dir / "locked"
        locked.mkdir()
        locked.chmod(0o555)
        unreadable = write(self.dir / "secret.wav", tone(0.1, 0.5))
        unreadable.chmod(0o000)
        state = self.dir / "state.bin"
        state.write_bytes(b"")
        state.chmod(0o000)
        no_permission = ignoring_permissions_is_dropped()

        long_source = write(self.dir / "long.wav", tone(2, 0.5))

        def small_disk():
            """Files stop growing at 100 kB, part-way through a write, as on a full disk."""
            resource.setrlimit(resource.RLIMIT_FSIZE, (100_000, resource.RLIM_INFINITY))
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)

        cases = {
            "read-only output folder": ([source, locked / "out.wav"], {"prefix": no_permission}, f"cannot write to {locked}: Permission denied"),
            "read-only kept folder": ([source, "--out-dir", locked / "sub"], {"prefix": no_permission},
                                      f"cannot make the folder {locked / 'sub'}: Permission denied"),
            "unreadable input": ([unreadable, self.dir / "o.wav"], {"prefix": no_permission}, "cannot read it: Permission denied"),
            "unreadable state": ([source, self.dir / "o.wav", "--state", state], {"prefix": no_permission}, "Permission denied"),
            "full disk, wav": ([long_source, self.dir / "o.wav"], {"preexec_fn": small_disk}, "o.wav failed: File too large"),
            "full disk, flac": ([long_source, self.dir / "o.flac"], {"preexec_fn": small_disk}, "o.flac failed: File too large"),
            "full disk, aiff": ([long_source, self.dir / "o.aiff"], {"preexec_fn": small_disk}, "o.aiff failed: File too large"),
        }
        for case, (args, options, message) in cases.items():
            with self.subTest(case):
                result = self.render(*args, **options)
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertEqual(sorted(p.name for p in self.dir.iterdir()), ["in.wav", "locked", "long.wav", "secret.wav", "state.bin"])
                self.assertEqual(list(locked.iterdir()), [])


class ModeLabelTest(RenderTest):
    def test_button_labels_name_modes_in_any_case(self):
        source = write(self.dir / "in.wav", tone(0.5, 0.5))
        for name, label in [("Vocal", "VOC"), ("Perc", "PERC"), ("Extra", "extra"), ("Vocal", "voc")]:
            with self.subTest(label):
                by_name, by_label = self.dir / "name.wav", self.dir / "label.wav"
                self.assert_renders(source, by_name, "--mode", name, "--amount", "1")
                self.assert_renders(source, by_label, "--mode", label, "--amount", "1")
                self.assertEqual(by_name.read_bytes(), by_label.read_bytes())
        self.assertIn("Vocal (VOC)", self.render(source, by_name, "--mode", "VOCALS").stderr)


class ReadOnlyOutputTest(RenderTest):
    def test_read_only_outputs_are_kept_unless_overwrite_asks(self):
        source = write(self.dir / "in.wav", tone(0.5, 0.5))
        for mode in ("single", "batch"):
            with self.subTest(mode):
                out_dir = self.dir / mode
                out_dir.mkdir()
                out = out_dir / "in.wav"
                out.write_bytes(b"keep me")
                out.chmod(0o444)
                args = [source, out] if mode == "single" else [source, "--out-dir", out_dir]

                refused = self.render(*args)
                self.assertEqual(refused.returncode, 1)
                self.assertIn(f"{out} is read-only: give --overwrite to replace it", refused.stderr)
                self.assertEqual(out.read_bytes(), b"keep me")
                self.assertEqual(self.hidden_files(out_dir), [])

                self.assert_renders(*args, "--overwrite")
                self.assertEqual(sf.info(out).frames, RATE // 2)

                out.chmod(0o644)
                out.write_bytes(b"ordinary")
                self.assert_renders(*args)
                self.assertEqual(sf.info(out).frames, RATE // 2, "writable outputs are replaced as before")


class ManualTest(unittest.TestCase):
    def test_the_manual_page_describes_every_option_help_lists(self):
        usage = subprocess.run([str(RENDER), "--help"], capture_output=True, text=True, check=True).stdout
        options = set(re.findall(r"^  (-[-\w]+)", usage, re.MULTILINE))
        self.assertGreater(len(options), 10)
        page = (Path(__file__).resolve().parents[2] / "packaging" / "kalvo-render.1").read_text()
        options_section = page.split(".SH OPTIONS", 1)[1].split(".SH ", 1)[0].replace("\\-", "-")
        described = set(re.findall(r"^\.BI? (-[-\w]+)", options_section, re.MULTILINE))
        self.assertEqual(described, options)


if __name__ == "__main__":
    unittest.main(verbosity=2)
