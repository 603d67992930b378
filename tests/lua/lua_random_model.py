#!/usr/bin/env python3
"""Reference model of the script generator and hash values pinned in
LuaRand_test.cpp and LuaUtilLibrary_test.cpp.

Written from the rules of the scripts' "Rand" class and util.hash_random:
number seeds as the low 32 bits of the truncated number, string seeds
through lookup3's hashlittle2 over all bytes but the last two, the draws of
the engine generator, Poisson by multiplied uniforms, and hash_random's 53
bits from the two hash words. The generator and lookup3 are the independent
ones in tests/core/random_model.py; numbers print as Lua's "%.14g".

    python3 tests/lua/lua_random_model.py
"""

import math
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'core'))
from random_model import Random, hashlittle2  # noqa: E402


def new_rand(seed):
    if isinstance(seed, str):
        data = seed.encode()
        # Fewer than two bytes: hashed as the empty string.
        c, b = hashlittle2(data[:max(len(data) - 2, 0)], 0, 0)
        return Random([c, b])
    return Random(int(seed) & 0xFFFFFFFF)  # math.trunc, then the low 32 bits


def lua_number(x):
    if x == int(x) and abs(x) < 2 ** 63:
        return str(int(x))
    return '%.14g' % x


def integer(r, lo=None, hi=None):
    if lo is None:
        return r.int32()
    if hi is None:
        lo, hi = 0, lo
    return r.int32_range(int(lo), int(hi))


def number(r, lo=None, hi=None):
    if lo is None:
        lo, hi = 0.0, 1.0
    elif hi is None:
        lo, hi = 0.0, lo
    return r.int32() * 2.0 ** -32 * (hi - lo) + lo


def poisson(r, mean):
    limit = math.exp(-mean)
    p = r.int32() * 2.0 ** -32
    k = 0
    while p > limit:
        p *= r.int32() * 2.0 ** -32
        k += 1
    return k


def draws(r, n, draw, *args):
    return ' '.join(lua_number(draw(r, *args)) for _ in range(n))


def hash_random(seed, m=None, n=None):
    data = seed.encode() if isinstance(seed, str) else struct.pack('<d', float(seed))
    c, b = hashlittle2(data, 0, 0)
    if m is None:
        return ((c >> 5) * 67108864 + (b >> 6)) / 2.0 ** 53
    return m + ((b << 32) | c) % (n - m + 1)


def main():
    rand_cases = [
        ("draws(Rand.New(42), 4, 'Integer')", draws(new_rand(42), 4, integer)),
        ("draws(Rand.New(42.9), 4, 'Integer')", draws(new_rand(42.9), 4, integer)),
        ("draws(Rand.New(-5.7), 1, 'Integer')", draws(new_rand(-5.7), 1, integer)),
        ("draws(Rand.New(2^40 + 17), 1, 'Integer')", draws(new_rand(2 ** 40 + 17), 1, integer)),
        ("draws(Rand.New('abcde'), 3, 'Integer')", draws(new_rand('abcde'), 3, integer)),
        ("draws(Rand.New('abcxy'), 3, 'Integer')", draws(new_rand('abcxy'), 3, integer)),
        ("draws(Rand.New('Corvane galaxy'), 2, 'Integer')", draws(new_rand('Corvane galaxy'), 2, integer)),
        ("draws(Rand.New(''), 1, 'Integer')", draws(new_rand(''), 1, integer)),
        ("draws(Rand.New('a'), 1, 'Integer')", draws(new_rand('a'), 1, integer)),
        ("draws(Rand.New(7), 5, 'Integer', -3, 3)", draws(new_rand(7), 5, integer, -3, 3)),
        ("draws(Rand.New(7), 3, 'Integer', 10)", draws(new_rand(7), 3, integer, 10)),
        ("draws(Rand.New(3), 1, 'Integer', -2^31, 2^31 - 1)", draws(new_rand(3), 1, integer, -2 ** 31, 2 ** 31 - 1)),
    ]
    r = new_rand(1)
    rand_cases.append(("r:Number() .. ' ' .. r:Number(2, 5)",
                       lua_number(number(r)) + ' ' + lua_number(number(r, 2, 5))))
    r = new_rand(1)
    number(r)
    rand_cases.append(("r:Number(); r:Number(4)", lua_number(number(r, 4))))
    r = new_rand(0xABCD1234)
    rand_cases.append(("r:Normal() .. r:Normal() .. r:Normal(5, 2)", ' '.join(
        lua_number(x) for x in (r.normal(0, 1), r.normal(0, 1), r.normal(5, 2)))))
    rand_cases.append(("draws(Rand.New(99), 4, 'Poisson', 3)", draws(new_rand(99), 4, poisson, 3)))
    r = new_rand(42)
    poisson(r, -1)
    rand_cases.append(("r:Poisson(-1); r:Integer()", lua_number(integer(r))))
    for expression, text in rand_cases:
        print('{"%s", "%s"}' % (expression, text))
    print('util.hash_random')
    for args in (('hello',), ('Corvane',), ('',), (42,)):
        print('  %r -> %.17g' % (args, hash_random(*args)))
    for args in (('hello', 1, 6), ('hello', -10, 10), ('Corvane', 0, 4294967295), (42, 1, 100), ('x', 5, 5)):
        print('  %r -> %d' % (args, hash_random(*args)))


if __name__ == '__main__':
    main()
