# SPDX-License-Identifier: AGPL-3.0-or-later
"""Runs Debian's jalv (with a saved LV2 state, with controls set by symbol, or with commands typed at
its console) on a private JACK server with the dummy driver, feeds it JACK's sine client and
records the plug-in's input and output in the same cycles."""

import os
import re
import subprocess
import time
from contextlib import ExitStack
from pathlib import Path

import soundfile

RATE = 44100
PERIOD = 512
CLIENT = "kalvo"
SINE = "jack_simple_client"
PORT_WAIT_SECONDS = 20
ANSWER_WAIT_SECONDS = 20
# After a console command, the compressors still carry what they heard before it (a slow mode's
# release); the recording waits this long for them to forget it.
CONSOLE_SETTLE_SECONDS = 1.0
RECORD_TIMEOUT = 60


def wait_for_ports(env, ports):
    deadline = time.monotonic() + PORT_WAIT_SECONDS
    while time.monotonic() < deadline:
        listed = subprocess.run(["jack_lsp"], env=env, capture_output=True, text=True).stdout.split()
        if all(port in listed for port in ports):
            return
        time.sleep(0.2)
    raise AssertionError(f"JACK ports {ports} did not appear")


def wait_for_answers(output, answers):
    """Waits until jalv's console has printed a line matching each of the regular expressions."""
    deadline = time.monotonic() + ANSWER_WAIT_SECONDS
    while time.monotonic() < deadline:
        printed = output.read_text(errors="replace") if output.exists() else ""
        if all(re.search(answer, printed, re.MULTILINE) for answer in answers):
            return
        time.sleep(0.2)
    raise AssertionError(f"jalv did not answer {answers}; it printed:\n{printed}")


def start(stack, command, env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs):
    process = subprocess.Popen(command, env=env, stdout=stdout, stderr=stderr, **kwargs)

    def stop():
        if process.stdin is not None:
            process.stdin.close()
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()

    stack.callback(stop)
    return process


def capture(plugin_uri, jalv_options, lv2_path, seconds, recording, console=()):
    """Returns the plug-in's stereo input and output, interleaved, over the same frames; jalv_options
    are jalv's own (-l STATE-FOLDER, -c SYMBOL=VALUE). console holds (command, answer) pairs: each
    command is typed at jalv's console once the plug-in runs, and the recording starts only after
    jalv has printed a line matching each answer (a regular expression)."""
    env = dict(os.environ, JACK_DEFAULT_SERVER=f"kalvo-test-{os.getpid()}", JACK_NO_AUDIO_RESERVATION="1",
               LV2_PATH=lv2_path)
    with ExitStack() as stack:
        start(stack, ["jackd", "--no-realtime", "-n", env["JACK_DEFAULT_SERVER"], "-d", "dummy", "-r", str(RATE),
                      "-p", str(PERIOD), "-C", "2", "-P", "2"], env)
        wait_for_ports(env, ["system:playback_1"])
        # jalv's console reads commands until its input closes: keep it open. Its answers go to a
        # file, line by line (stdbuf), to be read while it runs.
        output = Path(recording).with_suffix(".jalv.txt")
        with open(output, "wb") as printed:
            # jalv 1.6.8 (Debian 13) answers on its error stream, 1.6.6 on its output.
            jalv = start(stack, ["stdbuf", "-oL", "-eL", "jalv", "-n", CLIENT, "-x", *jalv_options, plugin_uri], env,
                         stdout=printed, stderr=subprocess.STDOUT, stdin=subprocess.PIPE)
        start(stack, [SINE], env)
        inputs = [f"{SINE}:output1", f"{SINE}:output2"]
        outputs = [f"{CLIENT}:audio_out_1", f"{CLIENT}:audio_out_2"]
        wait_for_ports(env, inputs + outputs)
        if console:
            jalv.stdin.write("".join(f"{command}\n" for command, _ in console).encode())
            jalv.stdin.flush()
            wait_for_answers(output, [answer for _, answer in console])
            time.sleep(CONSOLE_SETTLE_SECONDS)
        for source, target in zip(inputs, [f"{CLIENT}:audio_in_1", f"{CLIENT}:audio_in_2"]):
            subprocess.run(["jack_connect", source, target], env=env, check=True)
        subprocess.run(["jack_rec", "-f", str(recording), "-d", str(seconds), "-b", "32", *inputs, *outputs],
                       env=env, check=True, capture_output=True, timeout=RECORD_TIMEOUT)

    values = soundfile.read(recording, always_2d=True)[0]
    assert values.shape[1] == 4, f"{recording} has {values.shape[1]} channels"
    return values[:, 0:2].ravel(), values[:, 2:4].ravel()
