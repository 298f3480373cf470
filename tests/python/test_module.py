# SPDX-License-Identifier: AGPL-3.0-or-later
"""kalvo on numpy arrays and files: the renderer's results, Python's conventions, clear refusals."""
import os
import re
import threading

import numpy as np
import pytest

import kalvo
from conftest import read_float, render, signal, write_audio

RATE = 48000


@pytest.mark.parametrize("channels", [1, 2])
@pytest.mark.parametrize("mode", kalvo.MODES)
def test_process_equals_the_renderer_bit_for_bit(tmp_path, mode, channels):
    audio = signal(channels, seed=channels)
    write_audio(tmp_path / "in.wav", audio, 44100)
    render(tmp_path / "in.wav", tmp_path / "out.wav", "--mode", mode.upper(), "--amount", "0.7", "--float")
    expected, _ = read_float(tmp_path / "out.wav")

    result = kalvo.process(audio, 44100, mode=mode.lower(), amount=0.7)

    assert result.dtype == np.float32 and result.shape == audio.shape
    assert np.array_equal(result, expected)
    if channels == 1:
        assert np.array_equal(kalvo.process(audio[0], 44100, mode=mode, amount=0.7), expected[0])


def test_read_gives_the_samples_the_renderer_renders(tmp_path):
    write_audio(tmp_path / "in.wav", signal(2), RATE, subtype="PCM_24")
    render(tmp_path / "in.wav", tmp_path / "out.wav", "--mode", "Bass", "--amount", "0.4", "--float")
    expected, _ = read_float(tmp_path / "out.wav")

    audio, rate = kalvo.read(tmp_path / "in.wav")

    assert rate == RATE and audio.dtype == np.float32
    assert np.array_equal(kalvo.process(audio, rate, mode="Bass", amount=0.4), expected)


def test_float64_noncontiguous_and_empty_audio_are_converted_not_mangled():
    audio = signal(2)
    reference = kalvo.process(audio, RATE, amount=0.5)

    as64 = kalvo.process(audio.astype(np.float64), RATE, amount=0.5)
    assert as64.dtype == np.float64 and np.array_equal(as64, reference.astype(np.float64))

    wide = np.repeat(audio, 2, axis=1)
    assert np.array_equal(kalvo.process(wide[:, ::2], RATE, amount=0.5), reference)

    for empty in (np.zeros((2, 0), np.float32), np.zeros(0, np.float32)):
        assert kalvo.process(empty, RATE).shape == empty.shape


def test_the_result_is_a_new_array_and_the_input_is_untouched():
    audio = signal(2)
    before = audio.copy()
    result = kalvo.process(audio, RATE, amount=1.0)
    assert not np.shares_memory(result, audio)
    assert np.array_equal(audio, before)
    assert not np.array_equal(result, audio)


@pytest.mark.parametrize("audio, reason", [
    (np.zeros(64, np.int16), "dtype int16 is not accepted"),
    (np.zeros((2, 64), np.int32), "dtype int32 is not accepted"),
    (np.zeros(64, np.float16), "dtype float16 is not accepted"),
    (np.zeros(64, np.complex64), "dtype complex64 is not accepted"),
    (np.zeros((64, 2), np.float32), "pass audio.T"),
    (np.zeros((3, 64), np.float32), "has 3 channels"),
    (np.zeros((0, 64), np.float32), "has 0 channels"),
    (np.zeros((1, 2, 64), np.float32), "shape (1, 2, 64)"),
    (np.array(0.5, np.float32), "shape ()"),
])
def test_audio_kalvo_cannot_take_is_refused_with_the_reason(audio, reason):
    for call in (lambda: kalvo.process(audio, RATE), lambda: kalvo.Processor(RATE).process(audio)):
        with pytest.raises(ValueError, match=reason.replace("(", r"\(").replace(")", r"\)")):
            call()


@pytest.mark.parametrize("settings, reason", [
    ({"sample_rate": 0}, "sample rate 0.0 is not"),
    ({"sample_rate": -48000}, "sample rate -48000.0 is not"),
    ({"sample_rate": float("nan")}, "sample rate nan is not"),
    ({"sample_rate": float("inf")}, "sample rate inf is not"),
    ({"mode": "Loud"}, "unknown mode 'Loud': use one of Vocal (VOC), Perc (PERC), Bass (BASS), Pad (PAD), Extra (EXTRA)"),
    ({"amount": 1.5}, "amount 1.5 is out of range"),
    ({"amount": -0.01}, "amount -0.01 is out of range"),
    ({"amount": float("nan")}, "amount nan is not a number"),
    ({"block_size": 0}, "block size 0 must be from 1 to 65536"),
    ({"block_size": 65537}, "block size 65537 must be"),
    ({"state": b"not a state"}, "state is not a KALVO state"),
])
def test_bad_settings_are_refused_with_the_reason(settings, reason):
    arguments = {"sample_rate": RATE, **settings}
    with pytest.raises(ValueError, match=re.escape(reason)):
        kalvo.process(signal(1, 0.01), **arguments)
    with pytest.raises(ValueError, match=re.escape(reason)):
        kalvo.Processor(**arguments)


def test_mode_names_are_taken_in_any_case():
    audio = signal(2)
    assert np.array_equal(kalvo.process(audio, RATE, mode="pERC", amount=0.5), kalvo.process(audio, RATE, mode="Perc", amount=0.5))
    assert not np.array_equal(kalvo.process(audio, RATE, mode="Bass", amount=0.5), kalvo.process(audio, RATE, mode="Perc", amount=0.5))


def test_state_is_applied_first_and_mode_and_amount_override_it():
    audio = signal(2)
    saved = kalvo.Processor(RATE, mode="Bass", amount=0.3)
    state = saved.state

    assert np.array_equal(kalvo.process(audio, RATE, state=state), kalvo.process(audio, RATE, mode="Bass", amount=saved.amount))
    assert np.array_equal(kalvo.process(audio, RATE, state=state, mode="Pad"), kalvo.process(audio, RATE, mode="Pad", amount=saved.amount))

    restored = kalvo.Processor(RATE)
    restored.state = state
    assert (restored.mode, restored.amount) == ("Bass", saved.amount)
    with pytest.raises(ValueError, match="not a KALVO state"):
        restored.state = b"<junk/>"
    assert restored.mode == "Bass"


def _stream(processor, audio, sizes):
    edges = np.cumsum(sizes)[:-1]
    return np.concatenate([processor.process(chunk) for chunk in np.split(audio, edges, axis=-1)], axis=-1)


def test_streaming_is_one_call_delayed_by_the_latency_and_reset_starts_over():
    audio = signal(2, 1.0)
    processor = kalvo.Processor(RATE, mode="Perc", amount=0.8, block_size=256)
    latency = processor.latency_samples
    assert latency > 0

    sizes = [256, 1024, 768, 4096, audio.shape[1] - 6144]
    streamed = _stream(processor, audio, sizes)
    whole = kalvo.process(audio, RATE, mode="Perc", amount=0.8, block_size=256)
    assert np.array_equal(streamed[:, latency:], whole[:, :-latency])

    processor.reset()
    assert np.array_equal(_stream(processor, audio, sizes), streamed)


def test_mode_and_amount_set_between_chunks_take_effect_there():
    audio = signal(2, 0.5)
    half = audio.shape[1] // 2
    constant = kalvo.Processor(RATE, mode="Vocal", amount=0.5)
    switched = kalvo.Processor(RATE, mode="Vocal", amount=0.5)
    first = [p.process(audio[:, :half]) for p in (constant, switched)]
    switched.mode, switched.amount = "extra", 0.9

    assert np.array_equal(first[0], first[1])
    assert (switched.mode, round(switched.amount, 3)) == ("Extra", 0.9)
    assert not np.array_equal(constant.process(audio[:, half:]), switched.process(audio[:, half:]))


def test_a_stream_keeps_its_channel_count_until_reset():
    processor = kalvo.Processor(RATE)
    mono = processor.process(signal(1, 0.05)[0])
    assert mono.ndim == 1
    with pytest.raises(ValueError, match="this stream is mono and the chunk stereo: call reset"):
        processor.process(signal(2, 0.05))
    processor.reset()
    assert processor.process(signal(2, 0.05)).shape[0] == 2


def test_one_processor_used_by_two_threads_runs_their_calls_whole():
    # Every call gets the same chunk, so a serial stream's outputs are the only possible ones.
    chunk = signal(2, 0.05)
    calls = 16
    serial = kalvo.Processor(RATE, mode="Perc", amount=0.7)
    expected = sorted(serial.process(chunk).tobytes() for _ in range(2 * calls))

    shared = kalvo.Processor(RATE, mode="Perc", amount=0.7)
    outputs = []

    def feed():
        for _ in range(calls):
            outputs.append(shared.process(chunk).tobytes())

    threads = [threading.Thread(target=feed) for _ in range(2)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert sorted(outputs) == expected


def test_separate_processors_in_parallel_threads_give_the_serial_results():
    inputs = [signal(2, 0.5, seed=seed) for seed in range(4)]
    expected = [kalvo.process(audio, RATE, mode="Pad", amount=0.6) for audio in inputs]
    results = [None] * len(inputs)

    def work(index):
        results[index] = kalvo.process(inputs[index], RATE, mode="Pad", amount=0.6)

    threads = [threading.Thread(target=work, args=(index,)) for index in range(len(inputs))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert all(np.array_equal(a, b) for a, b in zip(results, expected))


@pytest.mark.parametrize("name, options, keywords", [
    ("out.wav", [], {}),
    ("out.wav", ["--float"], {"float_samples": True}),
    ("out.flac", [], {}),
    ("out.aiff", [], {}),
    ("out.data", ["--format", "flac"], {"format": "FLAC"}),
])
def test_render_file_writes_the_renderers_bytes(tmp_path, name, options, keywords):
    write_audio(tmp_path / "in.wav", signal(2), RATE, subtype="PCM_24")
    (tmp_path / "cli").mkdir()
    render(tmp_path / "in.wav", tmp_path / "cli" / name, "--mode", "Extra", "--amount", "0.9", *options)

    kalvo.render_file(tmp_path / "in.wav", str(tmp_path / name), mode="extra", amount=0.9, **keywords)

    assert (tmp_path / name).read_bytes() == (tmp_path / "cli" / name).read_bytes()


def _only_files(folder):
    return sorted(os.listdir(folder))


@pytest.mark.parametrize("source, target, error, reason", [
    ("missing.wav", "out.wav", OSError, "missing.wav: does not exist"),
    ("text.wav", "out.wav", OSError, "not an audio file"),
    ("in.wav", "no/such/folder/out.wav", OSError, "does not exist"),
    ("in.wav", "out.take", ValueError, "cannot tell the format of out.take: name it .wav, .aiff or .flac, or give format="),
    ("in.wav", "out.ogg", ValueError, "out.ogg: KALVO reads Ogg Vorbis but writes only WAV, AIFF and FLAC"),
    ("in.wav", "folder", ValueError, "folder is a folder: pass the output file's name"),
    ("folder", "out.wav", OSError, "folder: is a folder: render_file takes one file; kalvo.distributed.render_files renders many"),
    ("in.wav", "out.flac", ValueError, "FLAC holds integer samples only"),
])
def test_render_file_failures_name_the_reason_and_write_nothing(tmp_path, source, target, error, reason):
    write_audio(tmp_path / "in.wav", signal(1, 0.05))
    (tmp_path / "text.wav").write_text("not audio")
    (tmp_path / "folder").mkdir()
    before = _only_files(tmp_path)

    with pytest.raises(error, match=reason):
        kalvo.render_file(tmp_path / source, tmp_path / target, float_samples=target.endswith(".flac"))

    assert _only_files(tmp_path) == before


@pytest.mark.parametrize("name, hint", [
    ("out.wav", "float_samples=True keeps what goes beyond full scale"),
    ("out.flac", "FLAC holds integer samples only; a WAV or AIFF output with float_samples=True keeps what goes beyond full scale"),
])
def test_render_file_warns_of_clipping_with_a_hint_python_takes(tmp_path, name, hint):
    write_audio(tmp_path / "hot.wav", signal(2) * 4)
    with pytest.warns(UserWarning) as caught:
        kalvo.render_file(tmp_path / "hot.wav", tmp_path / name, mode="Perc", amount=0.6)
    assert len(caught) == 1
    message = str(caught[0].message)
    assert message.startswith(f"hot.wav: clipped ") and message.endswith(f" samples in {tmp_path / name}: {hint}")


def test_write_then_read_round_trips_and_failures_leave_nothing(tmp_path):
    audio = signal(2, 0.1)
    kalvo.write(tmp_path / "float.wav", audio, RATE, float_samples=True)
    back, rate = kalvo.read(tmp_path / "float.wav")
    assert rate == RATE and np.array_equal(back, audio)

    kalvo.write(tmp_path / "mono.flac", audio[0], RATE)
    back, _ = kalvo.read(tmp_path / "mono.flac")
    assert back.shape == (1, audio.shape[1]) and np.max(np.abs(back[0] - audio[0])) < 2 ** -22

    before = _only_files(tmp_path)
    with pytest.raises(OSError, match="does not exist"):
        kalvo.write(tmp_path / "no" / "out.wav", audio, RATE)
    with pytest.raises(ValueError, match="dtype int16"):
        kalvo.write(tmp_path / "int.wav", audio.astype(np.int16), RATE)
    with pytest.raises(OSError, match="does not exist"):
        kalvo.read(tmp_path / "missing.wav")
    with pytest.raises(OSError, match="is a folder: read takes one file"):
        kalvo.read(tmp_path)
    assert _only_files(tmp_path) == before
