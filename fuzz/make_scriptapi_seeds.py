#!/usr/bin/env python3
"""Writes seed inputs for the script-API fuzz target into the folder given
(fuzz/seeds/scriptapi): calls spread over the functions found, one with an
argument of each kind, one with eight arguments of mixed kinds, and the
first again within a frame and in the states of the faction and custom
system scripts. The layouts are ScriptApiCalls.h's and ScriptApi_fuzz.cpp's
(the first byte)."""
import os
import struct
import sys

KINDS = 17  # ScriptApiCalls.cpp's Kind, in its order
# The bytes each kind reads after its kind byte, enough for every kind.
PAYLOAD = bytes([7, 3, 0x10, 0, 0, 0, 0, 0xF0, 0x3F, 1, 2, 3])


def call(function, kinds):
    out = struct.pack("<HB", function % 65536, len(kinds))
    for kind in kinds:
        out += bytes([kind]) + PAYLOAD
    return out


def write(folder, name, mode, calls):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(bytes([mode]) + b"".join(calls))


def main(folder):
    os.makedirs(folder, exist_ok=True)
    every_kind = [call(37 * kind + 1, [kind]) for kind in range(KINDS)]
    mixed = [call(101 * i + 5, [(i + j) % KINDS for j in range(8)]) for i in range(8)]
    write(folder, "every-kind", 0, every_kind)
    write(folder, "eight-arguments", 0, mixed)
    write(folder, "every-kind-in-a-frame", 3, every_kind)
    write(folder, "every-kind-for-factions", 6 << 2, every_kind)
    write(folder, "every-kind-for-custom-systems", 7 << 2, every_kind)


if __name__ == "__main__":
    main(sys.argv[1])
