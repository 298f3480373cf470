"""Writes and reads sound files through the system's libsndfile, so the tests can make inputs
in every format the renderer reads and check what it wrote."""

import ctypes
import ctypes.util

SF_READ, SF_WRITE = 0x10, 0x20
WAV, AIFF, FLAC, OGG, MPEG, RF64 = 0x010000, 0x020000, 0x170000, 0x200000, 0x230000, 0x220000
PCM_16, PCM_24, FLOAT, VORBIS, MP3 = 0x0002, 0x0003, 0x0006, 0x0060, 0x0082
TYPEMASK, SUBMASK = 0x0FFF0000, 0x0000FFFF


class Info(ctypes.Structure):
    _fields_ = [("frames", ctypes.c_int64), ("samplerate", ctypes.c_int), ("channels", ctypes.c_int),
                ("format", ctypes.c_int), ("sections", ctypes.c_int), ("seekable", ctypes.c_int)]


_lib = ctypes.CDLL(ctypes.util.find_library("sndfile") or "libsndfile.so.1")
_lib.sf_open.restype = ctypes.c_void_p
_lib.sf_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(Info)]
_lib.sf_close.argtypes = [ctypes.c_void_p]
for name in ("sf_writef_float", "sf_readf_float"):
    getattr(_lib, name).restype = ctypes.c_int64
    getattr(_lib, name).argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_float), ctypes.c_int64]
_lib.sf_readf_int.restype = ctypes.c_int64
_lib.sf_readf_int.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.c_int64]


def write(path, format, channels, rate, samples):
    """Writes interleaved floats in -1..1."""
    info = Info(0, rate, channels, format, 0, 0)
    handle = _lib.sf_open(str(path).encode(), SF_WRITE, ctypes.byref(info))
    assert handle, f"libsndfile cannot write {path} as {format:#x}"
    data = (ctypes.c_float * len(samples))(*samples)
    _lib.sf_writef_float(handle, data, len(samples) // channels)
    _lib.sf_close(handle)


def read(path, as_int=False):
    """Returns (Info, interleaved samples): floats, or left-aligned 32-bit integers."""
    info = Info()
    handle = _lib.sf_open(str(path).encode(), SF_READ, ctypes.byref(info))
    assert handle, f"libsndfile cannot read {path}"
    count = info.frames * info.channels
    data = (ctypes.c_int * count)() if as_int else (ctypes.c_float * count)()
    got = (_lib.sf_readf_int if as_int else _lib.sf_readf_float)(handle, data, info.frames)
    _lib.sf_close(handle)
    return info, list(data[: got * info.channels])
