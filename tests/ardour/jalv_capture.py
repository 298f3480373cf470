# SPDX-License-Identifier: AGPL-3.0-or-later
"""Runs Debian's jalv (with a saved LV2 state, or with controls set by symbol) on a private JACK
server with the dummy driver, feeds it JACK's sine client and records the plug-in's input and
output in the same cycles."""

import os
import subprocess
import time
from contextlib import ExitStack

import soundfile

RATE = 44100
PERIOD = 512
CLIENT = "kalvo"
SINE = "jack_simple_client"
PORT_WAIT_SECONDS = 20
RECORD_TIMEOUT = 60


def wait_for_ports(env, ports):
    deadline = time.monotonic() + PORT_WAIT_SECONDS
    while time.monotonic() < deadline:
        listed = subprocess.run(["jack_lsp"], env=env, capture_output=True, text=True).stdout.split()
        if all(port in listed for port in ports):
            return
        time.sleep(0.2)
    raise AssertionError(f"JACK ports {ports} did not appear")


def start(stack, command, env, **kwargs):
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs)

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


def capture(plugin_uri, jalv_options, lv2_path, seconds, recording):
    """Returns the plug-in's stereo input and output, interleaved, over the same frames; jalv_options
    are jalv's own (-l STATE-FOLDER, -c SYMBOL=VALUE)."""
    env = dict(os.environ, JACK_DEFAULT_SERVER=f"kalvo-test-{os.getpid()}", JACK_NO_AUDIO_RESERVATION="1",
               LV2_PATH=lv2_path)
    with ExitStack() as stack:
        start(stack, ["jackd", "--no-realtime", "-n", env["JACK_DEFAULT_SERVER"], "-d", "dummy", "-r", str(RATE),
                      "-p", str(PERIOD), "-C", "2", "-P", "2"], env)
        wait_for_ports(env, ["system:playback_1"])
        # jalv's console reads commands until its input closes: keep it open.
        start(stack, ["jalv", "-n", CLIENT, "-x", *jalv_options, plugin_uri], env, stdin=subprocess.PIPE)
        start(stack, [SINE], env)
        inputs = [f"{SINE}:output1", f"{SINE}:output2"]
        outputs = [f"{CLIENT}:audio_out_1", f"{CLIENT}:audio_out_2"]
        wait_for_ports(env, inputs + outputs)
        for source, target in zip(inputs, [f"{CLIENT}:audio_in_1", f"{CLIENT}:audio_in_2"]):
            subprocess.run(["jack_connect", source, target], env=env, check=True)
        subprocess.run(["jack_rec", "-f", str(recording), "-d", str(seconds), "-b", "32", *inputs, *outputs],
                       env=env, check=True, capture_output=True, timeout=RECORD_TIMEOUT)

    values = soundfile.read(recording, always_2d=True)[0]
    assert values.shape[1] == 4, f"{recording} has {values.shape[1]} channels"
    return values[:, 0:2].ravel(), values[:, 2:4].ravel()
