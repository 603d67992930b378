#!/usr/bin/env python3
"""Make the game's placeholder sounds and music, and the sound tests' clips,
as small Ogg Vorbis files with sox.

sox runs in its repeatable mode (-R), so noise and dither are the same on
every run and the files come out byte for byte the same:
    tools/make_sounds.py            # data/sounds and data/music
    tools/make_sounds.py --tests    # tests/sound/data as well

Loops last a whole number of their tremolo and tone periods, so they repeat
without a click.
"""

import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Each sound is normalised to its own peak level (dB below full scale), so
# that a fight sits at a loudness players' volume knobs are set for: up to
# eight effects sound at once, each at most at its level (the player's own,
# or one within 500 m), times the effects and master volumes (0.8 each by
# default), and the mixer's limiter holds what would pass -1 dBFS. The fight
# a player has most, its pulse laser against one other ship's a few hundred
# metres away (-21, a shot that holds its level through its first half; the
# encoder's ringing lifts a square wave's decoded peak by about 5 dB), with
# the hits on the player (-16), measures about -23 LUFS, its loudest moments
# some 12 dB under full scale; the engines (-24) and the ambience (-15,
# played at 0.3 of it, and at half that from the cockpit) sit some 15 LU
# under it; an explosion (-1) stands above all of a fight near it, and above
# the engines and ambience by far when it is 1.4 km away, where it falls by
# 9 dB. Music (-12, at 0.8) sits under the effects' peaks.
#
# (name, peak dB, rate, channels, seconds, effects after "synth <seconds>")
SHIPS = [
    ("Thruster_large", -24, 22050, 1, 2.0, "brownnoise lowpass 300 tremolo 4 30"),
    ("Thruster_Small", -16, 22050, 1, 1.0, "pinknoise lowpass 900 tremolo 8 20"),
    ("Rough_Landing", -8, 22050, 1, 0.8, "brownnoise lowpass 200 fade 0 0.8 0.6"),
    ("Beam_laser", -26, 44100, 1, 1.0, "sawtooth 880 tremolo 20 40"),
    ("Pulse_Laser", -21, 44100, 1, 0.3, "square 1200-300 fade q 0 0.3 0.15"),
    ("Hull_hit_Small", -16, 22050, 1, 0.3, "brownnoise lowpass 600 fade 0 0.3 0.25"),
    ("Hull_Hit_Medium", -13, 22050, 1, 0.5, "brownnoise lowpass 400 fade 0 0.5 0.4"),
    ("Explosion_1", -1, 22050, 2, 1.5, "brownnoise lowpass 250 fade 0 1.5 1.3"),
    ("ECM", -12, 44100, 1, 1.0, "sine 300-2400 tremolo 12 60"),
    ("Missile_Inbound", -16, 44100, 1, 1.0, "square 880 tremolo 4 100"),
    ("Missile_launch", -10, 22050, 1, 1.0, "pinknoise highpass 500 fade 0 1 0.8"),
    ("Hyperdrive_Jump", -8, 44100, 2, 2.0, "sine 100-1600 fade 0 2 0.5"),
    ("Hyperdrive_Charge", -12, 44100, 1, 3.0, "sine 200-800 tremolo 3 30"),
    ("Hyperdrive_Abort", -10, 44100, 1, 1.0, "sine 800-100 fade 0 1 0.5"),
]
PLAYER = [
    ("warning", -14, 44100, 1, 0.5, "square 660 tremolo 8 100"),
    ("OK", -14, 44100, 1, 0.25, "sine 1320 fade 0 0.25 0.1"),
    ("UC_out", -12, 22050, 1, 1.0, "brownnoise lowpass 300 fade 0.2 1 0.3"),
    ("UC_in", -12, 22050, 1, 1.0, "brownnoise lowpass 300 fade 0.3 1 0.2"),
    ("metal_creaking", -14, 22050, 1, 1.5, "sawtooth 55-70 lowpass 500 tremolo 2 50"),
    ("Click", -14, 44100, 1, 0.05, "square 2000 fade 0 0.05 0.04"),
]
# Clean loops: 4 s with tremolo periods dividing 4 s. The air rush plays at
# up to full gain; the others at 0.3.
AMBIENT = [
    ("Large_Station_ambient", -15, 22050, 2, "brownnoise lowpass 150 tremolo 0.25 20"),
    ("Medium_Station_ambient", -15, 22050, 2, "brownnoise lowpass 250 tremolo 0.5 20"),
    ("Small_Station_ambient", -15, 22050, 2, "brownnoise lowpass 400 tremolo 1 20"),
    ("Wind", -15, 22050, 2, "pinknoise lowpass 500 tremolo 0.25 60"),
    ("Thunder_1", -15, 22050, 1, "brownnoise lowpass 120 tremolo 0.25 80"),
    ("Thunder_2", -15, 22050, 1, "brownnoise lowpass 140 tremolo 0.5 80"),
    ("Thunder_3", -15, 22050, 1, "brownnoise lowpass 160 tremolo 0.75 80"),
    ("Thunder_4", -15, 22050, 1, "brownnoise lowpass 180 tremolo 1 80"),
    ("Storm", -15, 22050, 2, "pinknoise lowpass 800 tremolo 0.5 70"),
    ("Rain_Light", -15, 22050, 2, "whitenoise gain -12 highpass 2000"),
    ("River", -15, 22050, 2, "pinknoise bandpass 700 400 tremolo 1 30"),
    ("RainForestIntroducedNight", -15, 22050, 2, "sine 3000 tremolo 5 90 gain -10"),
    ("RainForestIntroduced", -15, 22050, 2, "sine 2200 tremolo 3 90 gain -10"),
    ("NormalForestIntroduced", -15, 22050, 2, "sine 1800 tremolo 2 90 gain -10"),
    ("RainForestIndigeniusNight", -15, 22050, 2, "sine 2600 tremolo 4 90 gain -10"),
    ("Brown_Dwarf_Substellar_Object", -15, 22050, 1, "sine 50 tremolo 0.25 30"),
    ("White_Dwarf_Star", -15, 22050, 1, "sine 1000 tremolo 0.5 30"),
    ("M_Red_Star", -15, 22050, 1, "sine 80 tremolo 0.25 40"),
    ("K_Star", -15, 22050, 1, "sine 110 tremolo 0.25 40"),
    ("G_Star", -15, 22050, 1, "sine 140 tremolo 0.5 40"),
    ("F_Star", -15, 22050, 1, "sine 180 tremolo 0.5 40"),
    ("A_Star", -15, 22050, 1, "sine 230 tremolo 0.75 40"),
    ("B_Hot_Blue_STAR", -15, 22050, 1, "sine 300 tremolo 1 40"),
    ("Blue_Super_Giant", -15, 22050, 1, "sine 60 tremolo 1 60"),
    ("Very_Large_Gas_Giant", -15, 22050, 1, "brownnoise lowpass 90 tremolo 0.25 50"),
    ("Large_Gas_Giant", -15, 22050, 1, "brownnoise lowpass 120 tremolo 0.25 50"),
    ("Medium_Gas_Giant", -15, 22050, 1, "brownnoise lowpass 160 tremolo 0.5 50"),
    ("Small_Gas_Giant", -15, 22050, 1, "brownnoise lowpass 220 tremolo 0.5 50"),
    ("airflow01", -16, 22050, 1, "pinknoise lowpass 300"),
    ("airflow02", -16, 22050, 1, "pinknoise lowpass 800"),
    ("airflow03", -16, 22050, 1, "pinknoise bandpass 1500 1000"),
    ("airflow04", -16, 22050, 1, "whitenoise gain -6 highpass 3000"),
]
LOOP_SECONDS = 4.0
# Two tracks over 10 s: they stream while they play.
MUSIC = [
    ("drift", -12, 44100, 2, 12.0, "sine 220 sine 330 tremolo 0.25 30 fade 1 12 2"),
    ("harbour", -12, 22050, 2, 11.0, "sine 196 sine 294 tremolo 0.5 40 fade 1 11 2"),
]
# The tests' clips: the rates, channel counts and lengths the loader tells
# apart, and the formats it refuses.
TESTS = [
    ("tone44m_4s", 44100, 1, 4.0, "sine 440"),
    ("tone44s_4s", 44100, 2, 4.0, "sine 440 sine 550"),
    ("tone22m_4s", 22050, 1, 4.0, "sine 330"),
    ("tone22s_4s", 22050, 2, 4.0, "sine 330 sine 495"),
    ("tone22m_9.99s", 22050, 1, 9.99, "sine 250"),
    ("tone22m_10s", 22050, 1, 10.0, "sine 250"),
    ("tone44s_10s", 44100, 2, 10.0, "sine 500 sine 600"),
    ("rate48k", 48000, 1, 0.5, "sine 440"),
    ("three_channels", 44100, 3, 0.5, "sine 440 sine 550 sine 660"),
]


def sox(path, rate, channels, seconds, effects, peak=-3):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    # Quality -1, the smallest Vorbis can make; normalised to the peak
    # level (the tests' clips keep a little headroom for the sums of tones).
    command = ["sox", "-R", "-n", "-C", "-1", "-r", str(rate), "-c", str(channels), path,
               "synth", str(seconds)] + effects.split() + ["gain", "-n", str(peak)]
    subprocess.run(command, check=True)


def main():
    data = os.path.join(ROOT, "data")
    for folder, table in (("ships", SHIPS), ("player", PLAYER)):
        for name, peak, rate, channels, seconds, effects in table:
            sox(os.path.join(data, "sounds", folder, name + ".ogg"), rate, channels, seconds, effects, peak)
    for name, peak, rate, channels, effects in AMBIENT:
        sox(os.path.join(data, "sounds", "ambient", name + ".ogg"), rate, channels, LOOP_SECONDS, effects, peak)
    for name, peak, rate, channels, seconds, effects in MUSIC:
        sox(os.path.join(data, "music", "core", name + ".ogg"), rate, channels, seconds, effects, peak)
    if "--tests" in sys.argv[1:]:
        for name, rate, channels, seconds, effects in TESTS:
            sox(os.path.join(ROOT, "tests", "sound", "data", name + ".ogg"), rate, channels, seconds, effects)


if __name__ == "__main__":
    main()
