#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""Runs a tool under valgrind's memcheck: memcheck.py VALGRIND TOOL [ARGS...]. The tool runs in
a scratch folder holding input.wav, a short stereo noise clip. Any invalid access, use of
uninitialised memory, or memory definitely or indirectly lost fails the run."""

import random
import struct
import subprocess
import sys
import tempfile
import wave
from pathlib import Path

RATE = 44100
FRAMES = RATE // 10


def write_noise(path):
    rng = random.Random(5)
    with wave.open(str(path), "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", rng.randint(-20000, 20000)) for _ in range(2 * FRAMES)))


def main():
    valgrind, tool, *args = sys.argv[1:]
    with tempfile.TemporaryDirectory() as scratch:
        write_noise(Path(scratch) / "input.wav")
        suppressions = Path(__file__).with_name("third-party.supp")
        command = [valgrind, "--tool=memcheck", "--error-exitcode=99", "--leak-check=full", f"--suppressions={suppressions}",
                   "--show-leak-kinds=definite,indirect", "--errors-for-leak-kinds=definite,indirect",
                   tool, *args]
        result = subprocess.run(command, cwd=scratch)
    sys.exit(result.returncode)


if __name__ == "__main__":
    main()
