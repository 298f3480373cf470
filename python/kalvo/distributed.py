# SPDX-License-Identifier: AGPL-3.0-or-later
"""Renders many files on a Dask cluster, one task per file, as kalvo-render renders a batch.

Every worker needs the kalvo package, and reads and writes the files itself: inputs and the
output folder must be at the same paths on every worker (shared storage).
"""
import contextlib
import dataclasses
import hashlib
import json
import os
import sys
import uuid

import distributed

from kalvo import _kalvo

RENDERED = "rendered"
SKIPPED = "skipped"
FAILED = "failed"

# Beside the outputs, a record of how each was rendered, named as the output under this folder.
RECORDS = ".kalvo-batch"

# The renderer's planning speaks of its options; a caller here passes arguments.
_ARGUMENT_FOR_OPTION = {"--keep-folders": "keep_folders=True", "--relative-to": "relative_to=", "--float": "float_samples=True"}


@dataclasses.dataclass(frozen=True)
class FileResult:
    """What became of one input: its output, RENDERED, SKIPPED (rendered earlier with the same
    settings) or FAILED; why, where there is more to say; and the warnings of its render
    (overs clipped, an input that ends early)."""

    input: str
    output: str
    status: str
    reason: str = ""
    warnings: tuple = ()


def render_files(client, inputs, out_dir, mode=None, amount=None, state=None, *,
                 block_size=512, float_samples=False, format=None, keep_folders=False, relative_to=None,
                 overwrite=False, progress=None):
    """Renders every input into out_dir on the client's cluster; returns a FileResult per input,
    in order.

    Outputs are named as kalvo-render --out-dir names them, keep_folders and relative_to
    keeping the inputs' folders as --keep-folders and --relative-to do, and a batch whose
    outputs would collide is refused with ValueError before any work starts. out_dir and the
    outputs' folders are made as needed.

    Running the same call again resumes a batch that a lost worker left unfinished: each
    output's settings and input are recorded in out_dir/.kalvo-batch, and an output recorded
    with this call's settings and an unchanged input is skipped. One recorded with other
    settings, or from an input changed since, is rendered again. An output no batch recorded
    (another tool's, an empty file, or one changed since) is left alone and FAILED with the
    reason, unless overwrite is true, which renders everything again. A failed file is
    reported with its reason and the others still render; no output is ever left
    half-written. Warnings come back in each result, not on the workers' consoles. progress
    shows Dask's progress bar; by default it is shown only in an interactive session.
    """
    # Checked here, so a bad setting fails the call instead of every task.
    _kalvo._check_settings(mode, amount, state, block_size)
    inputs = [os.path.abspath(os.fspath(path)) for path in inputs]
    out_dir = os.path.abspath(os.fspath(out_dir))
    if relative_to is not None:
        relative_to = os.path.abspath(os.fspath(relative_to))

    # Planned on a worker: the client need not see the shared storage. A refusal comes back
    # as a value, so Dask does not log it as a failed task listing every input.
    plan = client.submit(_plan, inputs, out_dir, format, float_samples, keep_folders, relative_to, pure=False).result()
    if isinstance(plan, Exception):
        raise plan

    settings = dict(mode=mode, amount=amount, state=state, block_size=block_size, float_samples=float_samples)
    batch = uuid.uuid4().hex
    # Each task's key names its file, for the dashboard and the workers' logs.
    files = {}
    for index, (source, target, file_format) in enumerate(plan):
        future = client.submit(_render_one, source, target, file_format, settings, out_dir, overwrite,
                               key=f"kalvo-render-{index}-{os.path.basename(source)}-{batch}")
        files[future] = (index, source, target)

    if progress or (progress is None and _interactive()):
        distributed.progress(list(files))

    results = [None] * len(plan)
    # On the client's own event loop: as_completed would otherwise use the latest client's.
    for future, outcome in distributed.as_completed(files, loop=client.loop, with_results=True, raise_errors=False):
        index, source, target = files[future]
        results[index] = _result_of(future, outcome, source, target)
        # Released at once, so a worker lost later does not take the result with it, and
        # Dask does not run the file again.
        future.release()
    return results


def _plan(inputs, out_dir, format, float_samples, keep_folders, relative_to):
    try:
        plan = _kalvo._plan_batch(inputs, out_dir, format, float_samples, keep_folders, relative_to)
        os.makedirs(out_dir, exist_ok=True)
    except ValueError as error:
        message = str(error)
        for option, argument in _ARGUMENT_FOR_OPTION.items():
            message = message.replace(option, argument)
        return ValueError(message)
    except OSError as error:
        return error
    return plan


def _record_path(out_dir, target):
    return os.path.join(out_dir, RECORDS, os.path.relpath(target, out_dir) + ".json")


def _fingerprint(path):
    stat = os.stat(path)
    return {"size": stat.st_size, "mtime_ns": stat.st_mtime_ns}


def _settings_record(settings, file_format):
    """The settings as recorded: the state by its digest, round-tripped as JSON is."""
    state = settings["state"]
    recorded = {**settings, "state": None if state is None else hashlib.sha256(state).hexdigest(), "format": file_format}
    return json.loads(json.dumps(recorded))


def _read_record(path):
    try:
        with open(path, encoding="utf-8") as file:
            return json.load(file)
    except (OSError, ValueError):
        return None


def _write_record(path, record):
    """Whole or not at all, as the outputs are."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    pending = f"{path}.{uuid.uuid4().hex}.tmp"
    with open(pending, "w", encoding="utf-8") as file:
        json.dump(record, file)
    os.replace(pending, path)


def _existing_output(target, record, wanted):
    """For an output already there: (status, reason) to report instead of rendering it, or
    (None, reason) to render it again."""
    if record is None or record.get("output") != _fingerprint(target):
        what = "is empty" if os.path.getsize(target) == 0 else "was not made by a kalvo.distributed batch, or changed since"
        return FAILED, f"{target} {what}: remove it, or pass overwrite=True to replace it"
    if record.get("settings") != wanted["settings"]:
        return None, "rendered again: the earlier render had other settings"
    if record.get("input") != wanted["input"]:
        return None, "rendered again: the input changed since the earlier render"
    return SKIPPED, "rendered earlier with these settings"


def _render_one(source, target, file_format, settings, out_dir, overwrite):
    record_path = _record_path(out_dir, target)
    reason = ""
    try:
        input_fingerprint = _fingerprint(source)
    except OSError:
        input_fingerprint = None  # the renderer says what is wrong with it
    wanted = {"input": input_fingerprint, "settings": _settings_record(settings, file_format)}

    # Outputs are only ever moved into place whole, so one that exists is complete.
    if not overwrite and os.path.exists(target):
        status, reason = _existing_output(target, _read_record(record_path), wanted)
        if status is not None:
            return FileResult(source, target, status, reason)
    try:
        # No record says an output is what it is while it is being replaced.
        with contextlib.suppress(FileNotFoundError):
            os.remove(record_path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        warnings = _kalvo._render_file(source, target, format=file_format, **settings)
        _write_record(record_path, {**wanted, "output": _fingerprint(target)})
    except (OSError, ValueError) as error:
        return FileResult(source, target, FAILED, str(error))
    return FileResult(source, target, RENDERED, reason, tuple(warnings))


def _result_of(future, outcome, source, target):
    if future.status == "finished":
        return outcome
    if future.status == "error":
        error = outcome[1]
        if isinstance(error, distributed.KilledWorker):
            return FileResult(source, target, FAILED, f"the workers running it died: {error}")
        return FileResult(source, target, FAILED, f"{type(error).__name__}: {error}")
    return FileResult(source, target, FAILED, f"the cluster {future.status} it")


def _interactive():
    """True in a Python prompt or a notebook, where a progress bar is wanted."""
    return hasattr(sys, "ps1") or bool(sys.flags.interactive) or "ipykernel" in sys.modules
