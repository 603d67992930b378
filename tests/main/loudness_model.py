#!/usr/bin/env python3
"""Integrated loudness (LUFS) of 16-bit stereo tone sequences at 44100 Hz,
K-weighted and gated as broadcast loudness meters do: the K filter is the
analog shelf and high-pass pair, moved to 44100 Hz by the bilinear transform
worked out by hand below (first checked against the published 48 kHz
coefficients); blocks of 400 ms every 100 ms, an absolute gate at -70 LUFS
and a relative one 10 LU below the loudness of the blocks over it.

A sequence is a list of segments (seconds, left Hz, left dBFS, right Hz,
right dBFS); a tone sample n counted from its segment's start is
round(32767 * 10^(dB/20) * sin(2 pi f n / 44100)), 0 Hz is silence.
Prints the table pasted into Loudness_test.cpp. Plain Python, no libraries."""
import math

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


def bilinear(num, den, rate):
    """(b, a) of the analog (n2 s^2 + n1 s + n0) / (d2 s^2 + d1 s + d0) with
    s = 2 rate (1 - 1/z) / (1 + 1/z), normalised to a[0] = 1."""
    c = 2 * rate

    def digital(p):
        p2, p1, p0 = p
        return [p2 * c * c + p1 * c + p0, 2 * (p0 - p2 * c * c), p2 * c * c - p1 * c + p0]

    b, a = digital(num), digital(den)
    return [x / a[0] for x in b], [x / a[0] for x in a]


def k_filter(rate):
    """The two K-weighting stages as (b, a) pairs at the given rate."""
    # The high shelf: +4 dB above about 1.7 kHz.
    f0, gain, q = 1681.974450955533, 3.999843853973347, 0.7071752369554196
    vh = 10 ** (gain / 20)
    vb = vh ** 0.4996667741545416
    w0 = 2 * rate * math.tan(math.pi * f0 / rate)  # prewarped
    shelf = bilinear([vh, vb * w0 / q, w0 * w0], [1, w0 / q, w0 * w0], rate)
    # The high-pass below about 38 Hz.
    f0, q = 38.13547087602444, 0.5003270373238773
    w0 = 2 * rate * math.tan(math.pi * f0 / rate)
    b, a = bilinear([1, 0, 0], [1, w0 / q, w0 * w0], rate)
    # As published, its numerator is 1, -2, 1 (a gain of 1.0043 above it).
    return shelf, ([x / b[0] for x in b], a)


def check_48k():
    (b1, a1), (b2, a2) = k_filter(48000)
    published = [
        (b1, [1.53512485958697, -2.69169618940638, 1.19839281085285]),
        (a1, [1.0, -1.69065929318241, 0.73248077421585]),
        (b2, [1.0, -2.0, 1.0]),
        (a2, [1.0, -1.99004745483398, 0.99007225036621]),
    ]
    for got, want in published:
        assert all(abs(g - w) <= 1e-6 for g, w in zip(got, want)), (got, want)


def samples(case):
    channels = [[], []]
    for seconds, *tones in case:
        count = int(round(seconds * RATE))
        for c in range(2):
            hz, db = tones[2 * c], tones[2 * c + 1]
            amplitude = 32767 * 10 ** (db / 20)
            for n in range(count):
                tone = 0.0 if hz == 0 else math.sin(2 * math.pi * hz * n / RATE)
                channels[c].append(round(amplitude * tone) / 32768)
    return channels


def lfilter(coefficients, x):
    """Direct form I biquad, as the meter runs it."""
    (b0, b1, b2), (_, a1, a2) = coefficients
    x1 = x2 = y1 = y2 = 0.0
    out = []
    for v in x:
        y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, v, y1, y
        out.append(y)
    return out


def loudness(channels):
    shelf, highpass = k_filter(RATE)
    block, step = int(0.4 * RATE), int(0.1 * RATE)
    length = len(channels[0])
    count = (length - block) // step + 1 if length >= block else 0
    if count == 0:
        return -math.inf
    # Running sums of the weighted squares give each block's mean power.
    prefix = [0.0] * (length + 1)
    for x in channels:
        y = lfilter(highpass, lfilter(shelf, x))
        total = 0.0
        for i, v in enumerate(y):
            total += v * v
            prefix[i + 1] += total
    powers = [(prefix[j * step + block] - prefix[j * step]) / block for j in range(count)]
    levels = [-0.691 + 10 * math.log10(p) if p > 0 else -math.inf for p in powers]
    above = [p for p, l in zip(powers, levels) if l > -70]
    if not above:
        return -math.inf
    relative = -0.691 + 10 * math.log10(sum(above) / len(above)) - 10
    kept = [p for p, l in zip(powers, levels) if l > -70 and l > relative]
    return -0.691 + 10 * math.log10(sum(kept) / len(kept))


def main():
    check_48k()
    for case in CASES:
        segments = ", ".join("{%g, %d, %d, %d, %d}" % s for s in case)
        value = loudness(samples(case))
        shown = "-kSilent" if value == -math.inf else "%.3f" % value
        print("{{%s}, %s}," % (segments, shown))


if __name__ == "__main__":
    main()
