#!/usr/bin/env python3
"""Writes seed inputs for the script-API fuzz target into the folder given
(fuzz/seeds/scriptapi): calls spread over the functions found, one with an
argument of each kind, one with eight arguments of mixed kinds, the first
again within a frame and in the states of the faction and custom system
scripts, and calls with three arguments handed back to the game's code through
each route of the mod's, outside a frame and within one. The layouts are
ScriptApiCalls.h's and ScriptApiCalls.cpp's (the count byte) and
ScriptApi_fuzz.cpp's (the first byte)."""
import os
import struct
import sys

KINDS = 17  # ScriptApiCalls.cpp's Kind, in its order
ROUTES = 5  # the hand-backs of fuzz/script_api_walk.lua
COUNT_VALUES = 9  # ScriptApiCalls.cpp's kCountValues: the count byte's modulus
# The bytes each kind reads after its kind byte, enough for every kind.
PAYLOAD = bytes([7, 3, 0x10, 0, 0, 0, 0, 0xF0, 0x3F, 1, 2, 3])


def call(function, kinds, route=0, payloads=None):
    out = struct.pack("<HB", function % 65536, route * COUNT_VALUES + len(kinds))
    for kind in kinds:
        out += bytes([kind]) + (payloads[kind] if payloads else PAYLOAD)
    return out


# Kinds with the exact bytes each reads, so that the calls after them are
# read as written: a name (a pool index), a small integer, true.
EXACT = {7: bytes([5, 0]), 3: bytes([42]), 2: b""}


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
    handed_back = [call(53 * i + 3, [7, 3, 2], 1 + i % ROUTES, EXACT) for i in range(2 * ROUTES)]
    write(folder, "handed-back", 0, handed_back)
    write(folder, "handed-back-in-a-frame", 3, handed_back)


if __name__ == "__main__":
    main(sys.argv[1])
