# SPDX-License-Identifier: AGPL-3.0-or-later
"""kalvo.distributed on real Dask clusters on this machine: a LocalCluster of two worker
processes, and a scheduler and two workers started with Dask's own commands."""
import contextlib
import json
import os
import shutil
import signal as signals
import subprocess
import threading
import time

import dask
import distributed
import pytest

from kalvo.distributed import FAILED, RECORDS, RENDERED, SKIPPED, render_files
from conftest import render, signal, write_audio

LOOPBACK = "127.0.0.1"
SETTINGS = {"mode": "Perc", "amount": 0.6}
CLI_SETTINGS = ["--mode", "Perc", "--amount", "0.6"]
STARTUP_SECONDS = 60


def local_cluster():
    return distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host=LOOPBACK,
                                    dashboard_address=f"{LOOPBACK}:0")


@pytest.fixture(scope="module")
def client():
    with local_cluster() as cluster, distributed.Client(cluster) as client:
        yield client


def make_inputs(folder, count):
    """Mono and stereo, float and 24-bit WAV and FLAC."""
    folder.mkdir(parents=True)
    paths = []
    for index in range(count):
        name = f"take{index}.flac" if index % 3 == 2 else f"take{index}.wav"
        write_audio(folder / name, signal(1 + index % 2, 0.3, seed=index), subtype="FLOAT" if index % 3 == 0 else "PCM_24")
        paths.append(folder / name)
    return paths


def assert_same_as_renderer(tmp_path, inputs, out_dir, settings=CLI_SETTINGS, layout=()):
    reference = tmp_path / "reference"
    shutil.rmtree(reference, ignore_errors=True)
    render(*inputs, "--out-dir", reference, *settings, *layout)
    written = sorted(str(p.relative_to(reference)) for p in reference.rglob("*") if p.is_file())
    assert outputs(out_dir) == written
    for name in written:
        assert (out_dir / name).read_bytes() == (reference / name).read_bytes(), name


def outputs(out_dir):
    """The files in out_dir, by their paths in it, without the batches' records."""
    return sorted(str(p.relative_to(out_dir)) for p in out_dir.rglob("*") if p.is_file() and RECORDS not in p.parts)


def test_a_batch_renders_the_renderers_bytes_names_failures_and_resumes(client, tmp_path):
    inputs = make_inputs(tmp_path / "in", 5)
    (tmp_path / "in" / "broken.wav").write_text("not audio")
    bad = [tmp_path / "in" / "broken.wav", tmp_path / "in" / "missing.wav"]
    out = tmp_path / "out"
    out.mkdir()

    results = render_files(client, inputs + bad, out, **SETTINGS)

    assert [r.status for r in results] == [RENDERED] * 5 + [FAILED] * 2
    assert [r.input for r in results] == [str(p) for p in inputs + bad]
    assert "not an audio file" in results[5].reason and "does not exist" in results[6].reason
    assert outputs(out) == sorted(os.path.basename(r.output) for r in results[:5])
    assert_same_as_renderer(tmp_path, inputs, out)

    first = {name: os.stat(out / name).st_mtime_ns for name in outputs(out)}
    again = render_files(client, inputs + bad, out, **SETTINGS)
    assert [r.status for r in again] == [SKIPPED] * 5 + [FAILED] * 2
    assert all(r.reason == "rendered earlier with these settings" for r in again[:5])
    assert {name: os.stat(out / name).st_mtime_ns for name in outputs(out)} == first

    assert [r.status for r in render_files(client, inputs, out, overwrite=True, **SETTINGS)] == [RENDERED] * 5


def test_a_batch_whose_outputs_collide_is_refused_before_any_work(client, tmp_path):
    for folder in ("a", "b"):
        (tmp_path / folder).mkdir()
        write_audio(tmp_path / folder / "take.wav", signal(1, 0.05))
    out = tmp_path / "out"
    out.mkdir()

    with pytest.raises(ValueError, match="would both be written to .*\nkeep_folders=True keeps the inputs' folders"):
        render_files(client, [tmp_path / "a" / "take.wav", tmp_path / "b" / "take.wav"], out)
    with pytest.raises(ValueError, match="unknown mode"):
        render_files(client, [tmp_path / "a" / "take.wav"], out, mode="Loud")
    with pytest.raises(ValueError, match="would both be written to"):
        render_files(client, [tmp_path / "a" / "take.wav", tmp_path / "b" / "take.wav"], tmp_path / "not" / "made")
    assert os.listdir(out) == [] and not (tmp_path / "not").exists()


def test_a_refused_batch_logs_nothing_on_the_workers(client, tmp_path):
    for folder in ("a", "b"):
        (tmp_path / folder).mkdir()
        write_audio(tmp_path / folder / "take.wav", signal(1, 0.05))
    (tmp_path / "out").mkdir()
    with pytest.raises(ValueError):
        render_files(client, [tmp_path / "a" / "take.wav", tmp_path / "b" / "take.wav"], tmp_path / "out")
    logged = [message for logs in client.get_worker_logs().values() for _, message in logs if str(tmp_path) in message]
    assert logged == []


def test_a_drum_library_in_one_call_keeps_its_folders_into_a_folder_made_for_it(client, tmp_path):
    library = tmp_path / "drum kits"
    inputs = []
    for kit in ("Kit A", "Kit B"):
        inputs += make_inputs(library / kit, 3)
    out = tmp_path / "rendered" / "kits"

    results = render_files(client, inputs, out, keep_folders=True, **SETTINGS)
    assert [r.status for r in results] == [RENDERED] * 6
    assert_same_as_renderer(tmp_path, inputs, out, layout=["--keep-folders"])

    based = tmp_path / "based"
    assert [r.status for r in render_files(client, inputs, based, relative_to=tmp_path, **SETTINGS)] == [RENDERED] * 6
    assert outputs(based) == sorted(os.path.join("drum kits", p) for p in outputs(out))


def test_a_rerun_skips_only_what_its_own_settings_rendered(client, tmp_path):
    inputs = make_inputs(tmp_path / "in", 4)
    out = tmp_path / "out"
    out.mkdir()
    render_files(client, inputs, out, **SETTINGS)
    names = [os.path.basename(p) for p in inputs]

    other = {"mode": "Bass", "amount": 0.9}
    results = render_files(client, inputs[:3], out, **other)
    assert [(r.status, r.reason) for r in results] == [(RENDERED, "rendered again: the earlier render had other settings")] * 3
    reference = tmp_path / "bass"
    render(*inputs[:2], "--out-dir", reference, "--mode", "Bass", "--amount", "0.9")
    for name in names[:2]:
        assert (out / name).read_bytes() == (reference / name).read_bytes()

    write_audio(inputs[2], signal(1, 0.2, seed=42), subtype="PCM_24")  # the input changed
    (out / names[3]).write_bytes(b"")                # an empty file where an output was
    results = render_files(client, inputs, out, **other)
    assert [r.status for r in results] == [SKIPPED, SKIPPED, RENDERED, FAILED]
    assert results[2].reason == "rendered again: the input changed since the earlier render"
    assert results[3].reason == f"{out / names[3]} is empty: remove it, or pass overwrite=True to replace it"
    assert (out / names[3]).read_bytes() == b""

    foreign = out / "foreign.wav"
    write_audio(foreign, signal(2, 0.1))
    before = foreign.read_bytes()
    (tmp_path / "in" / "foreign.wav").write_bytes(before)
    results = render_files(client, [tmp_path / "in" / "foreign.wav"], out, **other)
    assert [r.status for r in results] == [FAILED]
    assert "was not made by a kalvo.distributed batch, or changed since: remove it, or pass overwrite=True" in results[0].reason
    assert foreign.read_bytes() == before

    results = render_files(client, inputs, out, overwrite=True, **other)
    assert [r.status for r in results] == [RENDERED] * 4
    assert [r.status for r in render_files(client, inputs, out, **other)] == [SKIPPED] * 4


def test_warnings_come_back_in_the_results(client, tmp_path):
    (tmp_path / "in").mkdir()
    hot = tmp_path / "in" / "hot.wav"
    write_audio(hot, signal(2, 0.3) * 4)  # clips at once
    calm = tmp_path / "in" / "calm.wav"
    write_audio(calm, signal(2, 0.3) * 0.1)

    results = render_files(client, [hot, calm], tmp_path / "out", format="flac", **SETTINGS)
    assert [r.status for r in results] == [RENDERED] * 2
    assert len(results[0].warnings) == 1 and results[1].warnings == ()
    assert results[0].warnings[0].startswith("hot.wav: clipped ")
    assert results[0].warnings[0].endswith("FLAC holds integer samples only; a WAV or AIFF output with float_samples=True "
                                           "keeps what goes beyond full scale")


def test_progress_is_shown_only_when_asked_or_interactive(client, tmp_path, capfd):
    inputs = make_inputs(tmp_path / "in", 2)
    (tmp_path / "quiet").mkdir()
    (tmp_path / "shown").mkdir()

    render_files(client, inputs, tmp_path / "quiet")
    assert capfd.readouterr().out == ""
    render_files(client, inputs, tmp_path / "shown", progress=True)
    assert "100% Completed" in capfd.readouterr().out


@contextlib.contextmanager
def held_input(folder, name):
    """An input that is a named pipe: a worker that opens it waits until the writer thread,
    once started, writes the audio into it, so the test knows which worker is in the middle
    of that file. Afterwards the pipe is a plain file with the same audio."""
    path = folder / name
    os.mkfifo(path)
    content = folder / ("content-" + name)
    write_audio(content, signal(2, 0.3, seed=99))

    def release():
        with contextlib.suppress(BrokenPipeError), open(path, "wb") as pipe:
            pipe.write(content.read_bytes())

    writer = threading.Thread(target=release, daemon=True)
    try:
        yield path, writer
    finally:
        if writer.is_alive():  # still waiting for a reader: let it go
            os.close(os.open(path, os.O_RDONLY | os.O_NONBLOCK))
            writer.join()
        os.remove(path)
        shutil.copy(content, path)


def worker_running(client, name):
    """The address of the worker executing the task for the input called name."""
    deadline = time.monotonic() + STARTUP_SECONDS
    while time.monotonic() < deadline:
        running = client.run(lambda dask_worker: [str(key) for key, task in dask_worker.state.tasks.items() if task.state == "executing"],
                             on_error="ignore")  # a worker just killed may still be listed
        for address, keys in running.items():
            if any(f"-{name}-" in key for key in keys):
                return address
        time.sleep(0.05)
    raise AssertionError(f"no worker started {name}")


def kill_worker(client, address):
    pid = client.run(os.getpid, workers=[address])[address]
    os.kill(pid, signals.SIGKILL)


def render_in_background(*args, **kwargs):
    outcome = {}
    thread = threading.Thread(target=lambda: outcome.update(results=render_files(*args, **kwargs)), daemon=True)
    thread.start()
    return thread, outcome


def test_a_batch_survives_a_killed_worker(client, tmp_path):
    inputs = make_inputs(tmp_path / "in", 6)
    out = tmp_path / "out"
    out.mkdir()
    with held_input(tmp_path / "in", "held.wav") as (held, writer):
        thread, outcome = render_in_background(client, [held] + inputs, out, **SETTINGS)
        killed = worker_running(client, "held.wav")
        kill_worker(client, killed)
        # The file runs again on another worker, which gets the audio; the killed one, gone
        # from the cluster, cannot be reading the pipe any more.
        assert worker_running(client, "held.wav") != killed
        writer.start()
        thread.join(timeout=STARTUP_SECONDS)

    # A file finished on the killed worker may have been run again and found complete.
    statuses = [r.status for r in outcome["results"]]
    assert statuses[0] == RENDERED and set(statuses) <= {RENDERED, SKIPPED}
    assert_same_as_renderer(tmp_path, [held] + inputs, out)


def test_a_file_whose_worker_dies_is_reported_and_a_second_run_finishes_it(tmp_path):
    # Without retries, a file whose worker dies fails.
    with dask.config.set({"distributed.scheduler.allowed-failures": 0}), local_cluster() as cluster, distributed.Client(cluster) as client:
        inputs = make_inputs(tmp_path / "in", 6)
        out = tmp_path / "out"
        out.mkdir()
        with held_input(tmp_path / "in", "held.wav") as (held, _):
            thread, outcome = render_in_background(client, [held] + inputs, out, **SETTINGS)
            kill_worker(client, worker_running(client, "held.wav"))
            thread.join(timeout=STARTUP_SECONDS)

        # Dask also counts a file queued on the dead worker as failed: whatever failed is named.
        results = outcome["results"]
        failed = [r.status == FAILED for r in results]
        assert failed[0] and all("workers running it died" in r.reason for r in results if r.status == FAILED)
        assert all(r.status in (RENDERED, SKIPPED) for r in results if r.status != FAILED)
        assert outputs(out) == sorted(os.path.basename(r.output) for r in results if r.status != FAILED)

        # The pipe is now a plain file with the same audio.
        again = render_files(client, [held] + inputs, out, **SETTINGS)
        assert [r.status for r in again] == [RENDERED if f else SKIPPED for f in failed]
        assert_same_as_renderer(tmp_path, [held] + inputs, out)


def test_a_cluster_started_with_dasks_own_commands(client, tmp_path):
    scheduler_file = tmp_path / "scheduler.json"
    common = ["--no-dashboard", "--dashboard-address", f"{LOOPBACK}:0"]
    processes = [subprocess.Popen(["dask-scheduler", "--host", LOOPBACK, "--port", "0", "--scheduler-file", scheduler_file, *common],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)]
    try:
        deadline = time.monotonic() + STARTUP_SECONDS
        while not scheduler_file.exists() and time.monotonic() < deadline:
            time.sleep(0.05)
        address = json.loads(scheduler_file.read_text())["address"]
        assert address.startswith(f"tcp://{LOOPBACK}:")
        for _ in range(2):
            processes.append(subprocess.Popen(["dask-worker", address, "--host", LOOPBACK, "--nthreads", "1", "--no-nanny", *common],
                                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))

        inputs = make_inputs(tmp_path / "in", 6)
        out = tmp_path / "out"
        out.mkdir()
        with distributed.Client(address) as cli_client:
            cli_client.wait_for_workers(2, timeout=STARTUP_SECONDS)
            results = render_files(cli_client, inputs, out, **SETTINGS)
            # A client made earlier still works beside this newer one.
            (tmp_path / "older").mkdir()
            assert [r.status for r in render_files(client, inputs[:2], tmp_path / "older", **SETTINGS)] == [RENDERED] * 2
            cli_client.shutdown()
        assert [r.status for r in results] == [RENDERED] * 6
        assert_same_as_renderer(tmp_path, inputs, out)
        for process in processes:
            assert process.wait(timeout=STARTUP_SECONDS) is not None
    finally:
        for process in processes:
            if process.poll() is None:
                process.kill()
                process.wait()
