#!/usr/bin/env python3
"""Integrated loudness (LUFS) of 16-bit stereo tone sequences at 44100 Hz,
K-weighted and gated as broadcast loudness meters do: the K filter is the
analog shelf and high-pass pair, moved to 44100 Hz by scipy's bilinear
transform (first checked against the published 48 kHz coefficients);
blocks of 400 ms every 100 ms, an absolute gate at -70 LUFS and a relative
one 10 LU below the loudness of the blocks over it.

A sequence is a list of segments (seconds, left Hz, left dBFS, right Hz,
right dBFS); a tone sample n counted from its segment's start is
round(32767 * 10^(dB/20) * sin(2 pi f n / 44100)), 0 Hz is silence.
Prints the table pasted into Loudness_test.cpp."""
import math

import numpy as np
from scipy import signal

RATE = 44100

CASES = [
    [(5.0, 1000, -20, 1000, -20)],
    [(5.0, 1000, -20, 0, 0)],
    [(5.0, 60, -12, 60, -12)],
    [(5.0, 200, -25, 5000, -30)],
    [(4.0, 1000, -20, 1000, -20), (8.0, 1000, -45, 1000, -45)],
    [(3.0, 1000, -20, 1000, -20), (10.0, 1000, -80, 1000, -80)],
    [(0.35, 1000, -10, 1000, -10)],
    [(2.0, 0, 0, 0, 0)],
]


def k_filter(rate):
    """The two K-weighting stages as (b, a) pairs at the given rate."""
    # The high shelf: +4 dB above about 1.7 kHz.
    f0, gain, q = 1681.974450955533, 3.999843853973347, 0.7071752369554196
    vh = 10 ** (gain / 20)
    vb = vh ** 0.4996667741545416
    w0 = 2 * rate * math.tan(math.pi * f0 / rate)  # prewarped
    shelf = signal.bilinear([vh, vb * w0 / q, w0 * w0], [1, w0 / q, w0 * w0], rate)
    # The high-pass below about 38 Hz.
    f0, q = 38.13547087602444, 0.5003270373238773
    w0 = 2 * rate * math.tan(math.pi * f0 / rate)
    b, a = signal.bilinear([1, 0, 0], [1, w0 / q, w0 * w0], rate)
    # As published, its numerator is 1, -2, 1 (a gain of 1.0043 above it).
    return shelf, (b / b[0], a)


def check_48k():
    (b1, a1), (b2, a2) = k_filter(48000)
    published = [
        (b1 / a1[0], [1.53512485958697, -2.69169618940638, 1.19839281085285]),
        (a1 / a1[0], [1.0, -1.69065929318241, 0.73248077421585]),
        (b2 / a2[0], [1.0, -2.0, 1.0]),
        (a2 / a2[0], [1.0, -1.99004745483398, 0.99007225036621]),
    ]
    for got, want in published:
        assert np.allclose(got, want, rtol=0, atol=1e-6), (got, want)


def samples(case):
    channels = [[], []]
    for seconds, *tones in case:
        n = np.arange(int(round(seconds * RATE)))
        for c in range(2):
            hz, db = tones[2 * c], tones[2 * c + 1]
            tone = np.zeros(len(n)) if hz == 0 else np.sin(2 * np.pi * hz * n / RATE)
            channels[c].append(np.round(32767 * 10 ** (db / 20) * tone))
    return [np.concatenate(c) / 32768 for c in channels]


def loudness(channels):
    shelf, highpass = k_filter(RATE)
    weighted = [signal.lfilter(*highpass, signal.lfilter(*shelf, x)) for x in channels]
    block, step = int(0.4 * RATE), int(0.1 * RATE)
    count = (len(weighted[0]) - block) // step + 1 if len(weighted[0]) >= block else 0
    powers = np.array([sum(np.mean(y[j * step:j * step + block] ** 2) for y in weighted) for j in range(count)])
    if count == 0:
        return -math.inf
    with np.errstate(divide="ignore"):
        levels = -0.691 + 10 * np.log10(powers)
    above = powers[levels > -70]
    if len(above) == 0:
        return -math.inf
    relative = -0.691 + 10 * math.log10(np.mean(above)) - 10
    kept = powers[(levels > -70) & (levels > relative)]
    return -0.691 + 10 * math.log10(np.mean(kept))


def main():
    check_48k()
    for case in CASES:
        segments = ", ".join("{%g, %d, %d, %d, %d}" % s for s in case)
        value = loudness(samples(case))
        shown = "-kSilent" if value == -math.inf else "%.3f" % value
        print("{{%s}, %s}," % (segments, shown))


if __name__ == "__main__":
    main()
