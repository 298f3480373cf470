#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""Figures for the Python module and Dask, each pair measured in turn in one run so that a
shared machine's drift hits both sides alike:

  1. kalvo.process against kalvo-render on 60 s of stereo 48 kHz: CPU per second of audio;
  2. 40 files on a 2-worker LocalCluster against a 1-worker one: wall time, beside
     kalvo-render -j 2 against -j 1 for what the machine gives two processes;
  3. Dask's overhead per file on a tiny file: render_files on a 1-worker cluster against
     kalvo.render_file in a loop.

    PYTHONPATH=build/test/python /usr/bin/python3 bench/python/bench_python.py build/test/kalvo-render
"""
import argparse
import os
import resource
import statistics
import subprocess
import tempfile
import time

import distributed
import numpy as np
import soundfile

import kalvo
from kalvo.distributed import render_files

RATE = 48000
SETTINGS = {"mode": "Perc", "amount": 0.7}


def noise(seconds, seed):
    rng = np.random.default_rng(seed)
    # Quiet enough that KALVO's output stays below full scale: no clipping warnings.
    return (0.1 * rng.standard_normal((2, int(seconds * RATE)))).clip(-1, 1).astype(np.float32)


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def process_against_renderer(renderer, folder, rounds):
    source = os.path.join(folder, "take.wav")
    soundfile.write(source, noise(60, 1).T, RATE, subtype="PCM_24")
    audio, _ = kalvo.read(source)
    seconds = audio.shape[1] / RATE
    cli, module = [], []
    for _ in range(rounds + 1):  # the first round warms caches and is dropped
        before = children_cpu()
        subprocess.run([renderer, source, os.path.join(folder, "out.wav"), "--mode", "Perc", "--amount", "0.7", "--quiet"], check=True)
        cli.append((children_cpu() - before) / seconds * 1000)
        before = time.process_time()
        kalvo.process(audio, RATE, **SETTINGS)
        module.append((time.process_time() - before) / seconds * 1000)
    cli, module = cli[1:], module[1:]
    ratios = [m / c for m, c in zip(module, cli)]
    print(f"CPU ms per second of audio, 60 s stereo 48 kHz, {rounds} rounds (median, min-max):")
    print(f"  kalvo-render (whole process, 24-bit file in and out)  {statistics.median(cli):6.2f}  {min(cli):.2f}-{max(cli):.2f}")
    print(f"  kalvo.process (in-process, array in and out)          {statistics.median(module):6.2f}  {min(module):.2f}-{max(module):.2f}")
    print(f"  ratio process/render, pair by pair                    {statistics.median(ratios):6.3f}  {min(ratios):.3f}-{max(ratios):.3f}")


def cluster(workers):
    return distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                                    dashboard_address="127.0.0.1:0")


def timed_batch(client, inputs, out_dir):
    started = time.perf_counter()
    results = render_files(client, inputs, out_dir, overwrite=True, **SETTINGS)
    elapsed = time.perf_counter() - started
    assert all(r.status == "rendered" for r in results), results
    return elapsed


def timed_render(renderer, inputs, out_dir, workers):
    started = time.perf_counter()
    subprocess.run([renderer, *inputs, "--out-dir", out_dir, "--mode", "Perc", "--amount", "0.7", "--quiet", "-j", str(workers)], check=True)
    return time.perf_counter() - started


def scaling_and_overhead(renderer, folder, rounds, files, seconds, tiny_files):
    inputs = []
    for index in range(files):
        inputs.append(os.path.join(folder, f"stem{index}.wav"))
        soundfile.write(inputs[-1], noise(seconds, index).T, RATE, subtype="PCM_24")
    tiny = []
    for index in range(tiny_files):
        tiny.append(os.path.join(folder, f"tiny{index}.wav"))
        soundfile.write(tiny[-1], noise(0.01, index).T, RATE, subtype="PCM_24")
    for name in ("one", "two", "tiny-dask", "tiny-loop", "cli"):
        os.mkdir(os.path.join(folder, name))

    one, two, dask_tiny, loop_tiny, cli_one, cli_two = [], [], [], [], [], []
    with cluster(1) as c1, distributed.Client(c1) as client1, cluster(2) as c2, distributed.Client(c2) as client2:
        client1.wait_for_workers(1)
        client2.wait_for_workers(2)
        for round_index in range(rounds + 1):
            times = (timed_batch(client1, inputs, os.path.join(folder, "one")),
                     timed_batch(client2, inputs, os.path.join(folder, "two")),
                     timed_batch(client1, tiny, os.path.join(folder, "tiny-dask")))
            started = time.perf_counter()
            for path in tiny:
                kalvo.render_file(path, os.path.join(folder, "tiny-loop", os.path.basename(path)), **SETTINGS)
            loop_time = time.perf_counter() - started
            # What this machine allows two processes, as a reference: the renderer's own -j.
            cli_times = [timed_render(renderer, inputs, os.path.join(folder, "cli"), workers) for workers in (1, 2)]
            if round_index:
                for series, value in zip((one, two, dask_tiny, loop_tiny, cli_one, cli_two), times + (loop_time, *cli_times)):
                    series.append(value)

    ratios = [b / a for a, b in zip(one, two)]
    cli_ratios = [b / a for a, b in zip(cli_one, cli_two)]
    print(f"{files} files of {seconds:g} s stereo 48 kHz, LocalCluster, wall s, {rounds} rounds (median, min-max):")
    print(f"  1 worker   {statistics.median(one):6.2f}  {min(one):.2f}-{max(one):.2f}")
    print(f"  2 workers  {statistics.median(two):6.2f}  {min(two):.2f}-{max(two):.2f}")
    print(f"  ratio 2/1, pair by pair  {statistics.median(ratios):.3f}  {min(ratios):.3f}-{max(ratios):.3f}")
    print(f"  kalvo-render -j 1, -j 2, ratio  {statistics.median(cli_one):.2f}  {statistics.median(cli_two):.2f}  {statistics.median(cli_ratios):.3f}")
    overhead = [(d - l) / tiny_files * 1000 for d, l in zip(dask_tiny, loop_tiny)]
    print(f"{tiny_files} files of 10 ms, ms per file (median, min-max):")
    print(f"  render_files, 1-worker LocalCluster  {statistics.median(dask_tiny) / tiny_files * 1000:6.2f}")
    print(f"  kalvo.render_file in a loop          {statistics.median(loop_tiny) / tiny_files * 1000:6.2f}")
    print(f"  Dask's overhead per file             {statistics.median(overhead):6.2f}  {min(overhead):.2f}-{max(overhead):.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("renderer", help="the kalvo-render to compare with")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--files", type=int, default=40)
    # A stem or a song, as a library or an archive holds them; with much shorter files Dask's
    # few milliseconds a file start to show.
    parser.add_argument("--seconds", type=float, default=60.0, help="length of each of the batch's files")
    parser.add_argument("--tiny-files", type=int, default=100)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        process_against_renderer(args.renderer, folder, args.rounds)
        scaling_and_overhead(args.renderer, folder, args.rounds, args.files, args.seconds, args.tiny_files)


if __name__ == "__main__":
    main()
