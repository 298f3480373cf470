# SPDX-License-Identifier: AGPL-3.0-or-later
"""Renders many files on a Dask cluster, one task per file, as kalvo-render renders a batch.

Every worker needs the kalvo package, and reads and writes the files itself: inputs and the
output folder must be at the same paths on every worker (shared storage).
"""
import dataclasses
import os
import sys
import uuid

import distributed

from kalvo import _kalvo

RENDERED = "rendered"
SKIPPED = "skipped"
FAILED = "failed"


@dataclasses.dataclass(frozen=True)
class FileResult:
    """What became of one input: its output, RENDERED, SKIPPED (already there) or FAILED."""

    input: str
    output: str
    status: str
    reason: str = ""


def render_files(client, inputs, out_dir, mode=None, amount=None, state=None, *,
                 block_size=512, float_samples=False, format=None, overwrite=False, progress=None):
    """Renders every input into out_dir on the client's cluster; returns a FileResult per input,
    in order.

    Outputs are named as kalvo-render --out-dir names them, and a batch whose outputs would
    collide is refused with ValueError before any work starts. An output already there is
    skipped unless overwrite is true, so running the same call again resumes a batch that a
    lost worker left unfinished. A failed file is reported with its reason and the others
    still render; no output is ever left half-written. progress shows Dask's progress bar;
    by default it is shown only in an interactive session.
    """
    # Checked here, so a bad setting fails the call instead of every task.
    _kalvo._check_settings(mode, amount, state, block_size)
    inputs = [os.path.abspath(os.fspath(path)) for path in inputs]
    out_dir = os.path.abspath(os.fspath(out_dir))

    # Planned on a worker: the client need not see the shared storage.
    plan = client.submit(_plan, inputs, out_dir, format, float_samples, pure=False).result()

    settings = dict(mode=mode, amount=amount, state=state, block_size=block_size, float_samples=float_samples)
    batch = uuid.uuid4().hex
    # Each task's key names its file, for the dashboard and the workers' logs.
    files = {}
    for index, (source, target, file_format) in enumerate(plan):
        future = client.submit(_render_one, source, target, file_format, settings, overwrite,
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


def _plan(inputs, out_dir, format, float_samples):
    if not os.path.isdir(out_dir):
        raise FileNotFoundError(f"output folder {out_dir} does not exist")
    return _kalvo._plan_batch(inputs, out_dir, format, float_samples)


def _render_one(source, target, file_format, settings, overwrite):
    # Outputs are only ever moved into place whole, so one that exists is complete.
    if not overwrite and os.path.exists(target):
        return FileResult(source, target, SKIPPED)
    try:
        _kalvo.render_file(source, target, format=file_format, **settings)
    except (OSError, ValueError) as error:
        return FileResult(source, target, FAILED, str(error))
    return FileResult(source, target, RENDERED)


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
