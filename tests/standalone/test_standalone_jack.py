#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""The Standalone app on a private JACK server with the dummy driver: it offers JACK, plays
JACK's sine client through KALVO as kalvo-render does, and says when it has no device."""

import os
import struct
import subprocess
import sys
import tempfile
import time
import unittest
from contextlib import ExitStack
from pathlib import Path

import numpy as np
import soundfile as sf

APP, RENDER = sys.argv.pop(1), sys.argv.pop(1)

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "ardour"))
from jalv_capture import start, wait_for_ports  # noqa: E402

sys.argv.insert(1, APP)  # the window test takes the app from its arguments when imported
from test_standalone_window import find_window  # noqa: E402
RATE = 48000
PERIOD = 256
SINE = "jack_simple_client"
SECONDS = 1
# The app has played the sine since before the recording; its filters and envelopes forget
# that history within this many frames, and then every cycle must match the renderer's.
SETTLE_FRAMES = 4800
# Both run the same float code on blocks of the same size and start: what remains is the
# app's history before the recording, which its envelopes forget slowly (5e-7 to 9e-7 left
# after 0.1 s in our runs), and the recording's 32-bit integer rounding (below 1e-9).
TOLERANCE = 1e-6
# A busy machine makes the server drop a cycle now and then: the app misses that block and
# differs until its filters forget it.
MATCHING_SHARE = 0.8
TRIES = 3
BANNER_HEIGHT = 30  # the framework's notification area above the editor
STATE = ('<?xml version="1.0" encoding="UTF-8"?> '
         '<Parameters><PARAM id="AMOUNT" value="0.7"/><PARAM id="MODE" value="1.0"/></Parameters>')


def state_block():
    text = STATE.encode()
    return struct.pack("<II", 0x21324356, len(text)) + text + b"\0"


def framework_base64(data):
    """The framework's own base64 of a memory block, as its settings file stores one."""
    table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    bits = int.from_bytes(data, "little")
    return f"{len(data)}." + "".join(table[(bits >> (6 * i)) & 63] for i in range((len(data) * 8 + 5) // 6))


def write_settings(home, device_type):
    """The app's settings: JACK's "system" ports, its input unmuted, and a saved state."""
    config = home / ".config"
    config.mkdir(parents=True)
    (config / "KALVO.settings").write_text(
        '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n'
        f'  <VALUE name="audioSetup"><DEVICESETUP deviceType="{device_type}" audioOutputDeviceName="system" '
        f'audioInputDeviceName="system" audioDeviceRate="{RATE}" audioDeviceBufferSize="{PERIOD}"/></VALUE>\n'
        '  <VALUE name="shouldMuteInput" val="0"/>\n'
        f'  <VALUE name="filterState" val="{framework_base64(state_block())}"/>\n'
        '</PROPERTIES>\n')


def window_height(app, timeout=20):
    window = find_window(timeout, app.pid)
    assert window is not None, "no KALVO window appeared"
    deadline = time.monotonic() + 5
    heights = []
    while time.monotonic() < deadline:  # the window may settle its size once after opening
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)],
                                  capture_output=True, text=True, check=True).stdout
        heights.append(int(dict(line.split("=") for line in geometry.split())["HEIGHT"]))
        if len(heights) >= 5 and len(set(heights[-5:])) == 1:
            break
        time.sleep(0.2)
    return heights[-1]


class StandaloneJackTest(unittest.TestCase):
    def setUp(self):
        self.dir = Path(tempfile.mkdtemp())
        self.env = dict(os.environ, HOME=str(self.dir / "home"), JACK_DEFAULT_SERVER=f"kalvo-standalone-{os.getpid()}",
                        JACK_NO_AUDIO_RESERVATION="1")
        write_settings(self.dir / "home", "JACK")

    def start_server(self, stack):
        start(stack, ["jackd", "--no-realtime", "-n", self.env["JACK_DEFAULT_SERVER"], "-d", "dummy", "-r", str(RATE),
                      "-p", str(PERIOD), "-C", "2", "-P", "2"], self.env)
        wait_for_ports(self.env, ["system:playback_1"])

    def capture(self, attempt):
        """The app's input and output, recorded in the same cycles."""
        recording = self.dir / f"recording-{attempt}.wav"
        with ExitStack() as stack:
            self.start_server(stack)
            start(stack, [APP], self.env)
            start(stack, [SINE], self.env)
            inputs, outputs = [f"{SINE}:output1", f"{SINE}:output2"], ["KALVO:out_1", "KALVO:out_2"]
            wait_for_ports(self.env, inputs + outputs + ["KALVO:in_1", "KALVO:in_2"])
            for source, target in zip(inputs, ["KALVO:in_1", "KALVO:in_2"]):
                subprocess.run(["jack_connect", source, target], env=self.env, check=True)
            subprocess.run(["jack_rec", "-f", str(recording), "-d", str(SECONDS), "-b", "32", *inputs, *outputs],
                           env=self.env, check=True, capture_output=True, timeout=60)
        recorded, rate = sf.read(recording, dtype="float64")
        self.assertEqual((rate, recorded.shape[1]), (RATE, 4))
        return recorded[:, :2], recorded[:, 2:]

    def against_renderer(self, attempt):
        played, heard = self.capture(attempt)
        self.assertGreater(np.max(np.abs(heard)), 0.05, "the app passes audio")

        played_file, expected_file, state_file = self.dir / "played.wav", self.dir / "expected.wav", self.dir / "state.bin"
        sf.write(played_file, played, RATE, subtype="FLOAT")
        state_file.write_bytes(state_block())
        # The app has run since before the recording: its latency is part of the stream.
        subprocess.run([RENDER, str(played_file), str(expected_file), "--float", "--no-latency-trim", "--block", str(PERIOD),
                        "--state", str(state_file)], check=True, capture_output=True)
        expected, _ = sf.read(expected_file, dtype="float64")
        self.assertGreater(np.max(np.abs(expected - played)), 0.01, "KALVO changes the sound at these settings")

        cycles = [np.max(np.abs(heard[start:start + PERIOD] - expected[start:start + PERIOD]))
                  for start in range(SETTLE_FRAMES - SETTLE_FRAMES % PERIOD + PERIOD, len(heard) - PERIOD + 1, PERIOD)]
        matching = [d for d in cycles if d < TOLERANCE]
        return len(matching), len(cycles), max(matching, default=float("inf"))

    def test_plays_through_jack_as_the_renderer_renders(self):
        for attempt in range(1, TRIES + 1):
            matched, total, difference = self.against_renderer(attempt)
            print(f"try {attempt}: {matched} of {total} cycles match kalvo-render, largest difference in them {difference:.3g}")
            if matched >= MATCHING_SHARE * total:
                break
        self.assertGreaterEqual(matched, MATCHING_SHARE * total)
        self.assertLess(difference, TOLERANCE)

    def test_banner_shows_only_without_a_device(self):
        """With its input unmuted, the app shows the banner only when it has no device: the
        banner then says so (its text is drawn, so its height stands for it here)."""
        heights = {}
        for case in ("JACK server", "no device"):
            with ExitStack() as stack:
                if case == "JACK server":
                    self.start_server(stack)
                heights[case] = window_height(start(stack, [APP], self.env))
        self.assertEqual(heights["no device"] - heights["JACK server"], BANNER_HEIGHT, heights)


if __name__ == "__main__":
    unittest.main(verbosity=2)
