"""Reads the WAV files the tests check, without third-party modules."""

import struct
from pathlib import Path


def read_wav(path):
    """Returns (channels, rate, sample width in bytes, format tag, frame count, raw frames)."""
    raw = Path(path).read_bytes()
    assert raw[:4] == b"RIFF" and raw[8:12] == b"WAVE", f"{path} is not a WAV file"
    pos, fmt, fmt_body, data = 12, None, None, None
    while pos < len(raw):
        chunk, size = raw[pos : pos + 4], struct.unpack("<I", raw[pos + 4 : pos + 8])[0]
        body = raw[pos + 8 : pos + 8 + size]
        if chunk == b"fmt ":
            fmt, fmt_body = struct.unpack("<HHIIHH", body[:16]), body
        elif chunk == b"data":
            data = body
        pos += 8 + size + (size & 1)
    tag, channels, rate, _, block_align, bits = fmt
    if tag == 0xFFFE:  # extensible: the real format starts the sub-format GUID
        tag = struct.unpack("<H", fmt_body[24:26])[0]
    return channels, rate, bits // 8, tag, len(data) // block_align, data


def read_samples(path):
    """All samples, interleaved, as floats in -1..1."""
    _, _, width, tag, _, data = read_wav(path)
    if tag == 3 and width == 4:
        return list(struct.unpack("<%df" % (len(data) // 4), data))
    if tag == 1 and width == 2:
        return [v / 32768.0 for v in struct.unpack("<%dh" % (len(data) // 2), data)]
    if tag == 1 and width == 3:
        return [int.from_bytes(data[i : i + 3], "little", signed=True) / 8388608.0 for i in range(0, len(data), 3)]
    raise ValueError(f"{path}: format {tag} with {8 * width}-bit samples")
