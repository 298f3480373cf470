# SPDX-License-Identifier: AGPL-3.0-or-later
"""The examples the README and docs/ show, run as a reader runs them: the kalvo-render
commands with the built renderer, the Python and Dask code with the built module, on sound
files of the names they use. A renamed option, function or argument fails here."""
import os
import re
import shlex
import signal
import socket
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest
import soundfile

from doc_blocks import (INPUTS, RATE, README, ROOT, assert_rendered, audio_files, blocks, commands, make_inputs, marked,
                        written_since)

RENDERER = Path(os.environ["KALVO_RENDER"])
LV2_BUNDLE = Path(os.environ["KALVO_LV2_BUNDLE"])
MODULE = Path(os.environ["PYTHONPATH"].split(os.pathsep)[0])
STATE = "my-settings.state"
# lv2file writes the input's 24-bit format: half a step of rounding either way.
TWENTY_FOUR_BIT_ROUNDING = 1.01 / 2**23


def block_id(case):
    page, line, _ = case
    return f"{page.relative_to(ROOT)}:{line}"


@pytest.fixture
def workspace(tmp_path):
    """The examples' input files and saved state, and kalvo-render on PATH as the package
    installs it."""
    import kalvo

    make_inputs(tmp_path)
    (tmp_path / STATE).write_bytes(kalvo.Processor(RATE, mode="Pad", amount=0.4).state)
    bin_dir = tmp_path / ".bin"
    bin_dir.mkdir()
    (bin_dir / "kalvo-render").symlink_to(RENDERER)
    env = dict(os.environ, PATH=f"{bin_dir}{os.pathsep}{os.environ['PATH']}", PYTHONDONTWRITEBYTECODE="1")
    return tmp_path, env


def test_every_readme_block_is_run_or_named_long():
    unmarked = [line for marker, _, _, line in blocks(README) if marker is None]
    assert unmarked == [], "mark each fenced block of the README: <!-- tested: KIND --> or <!-- not run: long -->"


def test_long_commands_name_scripts_that_exist():
    long_blocks = [text for marker, _, text, _ in blocks(README) if marker == "not run: long"]
    scripts = [shlex.split(command)[0] for text in long_blocks for command in commands(text)]
    assert scripts
    for script in scripts:
        assert os.access(ROOT / script, os.X_OK), script


@pytest.mark.parametrize("case", marked("render"), ids=block_id)
def test_render_examples(workspace, case):
    folder, env = workspace
    for command in commands(case[2]):
        assert shlex.split(command)[0] == "kalvo-render", command
        before = audio_files(folder)
        result = subprocess.run(["bash", "-c", command], cwd=folder, env=env, capture_output=True, text=True)
        assert result.returncode == 0, f"{command}\n{result.stderr}"
        assert result.stderr == "", f"{command}\n{result.stderr}"
        written = written_since(folder, before)
        # A render writes sound; a query (--help) prints instead.
        assert written or result.stdout.strip(), command
        for path in written:
            assert_rendered(folder / path)


@pytest.mark.parametrize("case", marked("lv2"), ids=block_id)
def test_lv2file_examples_render_late_by_the_latency_named(workspace, case):
    """Each lv2file command renders with the built LV2, and its output is the renderer's at the
    same settings, as late as the README says."""
    folder, env = workspace
    env = dict(env, LV2_PATH=str(LV2_BUNDLE.parent))
    delay = int(re.search(r"starts (\d+) samples\s+late", README.read_text()).group(1))
    for command in commands(case[2]):
        words = shlex.split(command)
        assert words[0] == "lv2file", command
        result = subprocess.run(words, cwd=folder, env=env, capture_output=True, text=True)
        assert result.returncode == 0, f"{command}\n{result.stderr}"
        ports = dict(words[i + 1].split(":") for i, word in enumerate(words) if word == "-p")
        mode = ["Vocal", "Perc", "Bass", "Pad", "Extra"][int(ports["MODE"])]
        rendered = folder / "expected.wav"
        subprocess.run([str(RENDERER), words[words.index("-i") + 1], str(rendered), "--float", "--mode", mode,
                        "--amount", ports["AMOUNT"]], cwd=folder, env=env, check=True, capture_output=True)
        late, _ = soundfile.read(folder / words[words.index("-o") + 1])
        expected, _ = soundfile.read(rendered)
        assert np.abs(late[delay:] - expected[:len(late) - delay]).max() < TWENTY_FOUR_BIT_ROUNDING


@pytest.mark.parametrize("case", marked("python"), ids=block_id)
def test_python_examples(workspace, case):
    folder, env = workspace
    before = audio_files(folder)
    result = subprocess.run([sys.executable, "-c", case[2]], cwd=folder, env=env, capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    written = written_since(folder, before)
    assert written
    for path in written:
        assert_rendered(folder / path)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return str(s.getsockname()[1])


def dask_cases():
    """Per page, its cluster's commands and the client's code."""
    clusters = {page: text for page, _, text in marked("dask-cluster")}
    return [(page, line, clusters[page], text) for page, line, text in marked("dask")]


@pytest.mark.parametrize("case", dask_cases(), ids=lambda case: block_id(case[:3]))
def test_dask_example(workspace, case):
    folder, env = workspace
    _, _, cluster, client_code = case
    shared = folder / "shared"
    (shared / "stems").mkdir(parents=True)
    for name in INPUTS:
        if name.startswith("stems/") and name.endswith(".wav"):
            os.link(folder / name, shared / name)
    # The examples' machines, folders and port, here: one machine, scratch folders.
    places = {"10.0.0.1": "127.0.0.1", "8786": free_port(), "/shared": str(shared), "/opt/kalvo/python": str(MODULE)}

    def here(text):
        for example, local in places.items():
            text = text.replace(example, local)
        return text

    processes = []
    logs = [folder / f"cluster-{i}.log" for i in range(len(commands(cluster)))]
    try:
        for command, log in zip(commands(cluster), logs):
            with open(log, "w") as output:
                processes.append(subprocess.Popen(["bash", "-c", here(command)], cwd=folder, env=env,
                                                  stdout=output, stderr=subprocess.STDOUT, start_new_session=True))
        client = subprocess.Popen([sys.executable, "-c", here(client_code)], cwd=folder, env=env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        # A scheduler or worker that stops (a renamed option) would leave the client waiting.
        while client.poll() is None and all(p.poll() is None for p in processes):
            try:
                client.wait(timeout=0.2)
            except subprocess.TimeoutExpired:
                pass
        if client.poll() is None:
            client.kill()
        stdout, stderr = client.communicate()
    finally:
        for process in processes:
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGTERM)
        for process in processes:
            try:
                process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
    cluster_output = "\n".join(log.read_text()[-2000:] for log in logs)
    assert client.returncode == 0, stderr + cluster_output
    result = subprocess.CompletedProcess(client.args, client.returncode, stdout, stderr)
    # What the example prints: no failed file, and no warning.
    assert result.stdout.split("\n")[:-1] and set(result.stdout.split("\n")[:-1]) == {"[]"}, result.stdout
    stems = sorted(Path(name).name for name in INPUTS if name.startswith("stems/") and name.endswith(".wav"))
    assert sorted(p.name for p in (shared / "rendered").iterdir() if not p.name.startswith(".")) == stems
    for name in stems:
        assert_rendered(shared / "rendered" / name)
