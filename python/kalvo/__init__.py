# SPDX-License-Identifier: AGPL-3.0-or-later
"""KALVO, the three-band saturating compressor, on numpy arrays and audio files.

    import kalvo
    out = kalvo.process(audio, 48000, mode="Perc", amount=0.7)   # (channels, samples) float32
    kalvo.render_file("take.wav", "take-kalvo.wav", mode="Bass", amount=0.5)

The processing is the plug-in's own, through the code kalvo-render uses; kalvo.distributed
renders many files on a Dask cluster.
"""
from kalvo._kalvo import MODES, Processor, process, read, render_file, write

__all__ = ["MODES", "Processor", "process", "read", "render_file", "write"]
