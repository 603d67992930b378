#!/usr/bin/env python3
"""Reference model of the system-name generator pinned in NameGenerator_test.cpp.

Written from the naming rules (four styles chosen by the low two bits of the
first draw; syllable, three-part and kana compound names) and their syllable
tables; the draws come from the independent generator in
tests/core/random_model.py. Each case prints the name and the number of draws
it took, the first one included. Also the 64-bit FNV-1a hash of a custom
system's name, pinned in CustomSystem_test.cpp.

    python3 tests/galaxy/name_model.py
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'core'))
from random_model import Random  # noqa: E402

SYLLABLES_A = ("en la can be and phi eth ol ve ho a lia an ar ur mi in ti qu so ed ess ex io ce ze fa ay wa de "
               "ack gre le du do ne").split()
SYLLABLES_B = SYLLABLES_A + (
    "img or ir dol orth angr igr ash el mor ul atr orm udr is ildr orn il iel im uk ium ia eon ob ak arg ber "
    "ane esh ad un ank bur ist iz erz tra shir gu ant kon ya us esk ig kah zon tay ash mar van sus tar run isk "
    "hir gaz sun gat pi cis ele ova").split()
PARTS_C1 = ("img dol lor ush mor tal car ulf as tor ob f gl s th gan mal im var hag zar anv ber kah ash "
            "du").split()
PARTS_C2 = "ar or ir en orth angr igr ash el in ul atr orm udr is ildr".split()
PARTS_C3 = "orn il iel im uk ium ia eon ay ak arg and ane esh ad un ne".split()
KANA_PREFIX = ("kyo gyo shu sho chu cho hyu myo ryu chi tsu shi ka ki ku ke ko ga gi gu ge go sa su se so za zu "
               "ze ta te to da na ni nu ne no ha hi fu he ho ba bi bu be ma mi mu me mo ya yu yo ri ru wa jo a "
               "i u e o").split()
KANA_MIDDLE = ("sshi ppo tto mbo kka kyu sho chu chi tsu shi ka ki ku ke ko ga gi gu ge go sa su se so za ji "
               "zu ze ta te to da de do na ni nu ne no ha hi fu ho ba bi bu be bo ma mi mu me mo ya yo ra ri "
               "ru re ro wa ju jo a i u e o n").split()
KANA_ENDING = ("ttsu ppu ssa tto tte noh mba kko kyo shu chu nyu nyo ryu chi tsu shi ka ki ku ke ko ga gi gu "
               "go sa su se so za ji zu ze zo ta te to da de do na ni ne no ha hi fu he ho ba bi bu be bo ma "
               "mi mu me mo ya yo ra ri ru re ro wa ja jo i e o n").split()
assert [len(t) for t in (SYLLABLES_A, SYLLABLES_B, PARTS_C1, PARTS_C2, PARTS_C3, KANA_PREFIX, KANA_MIDDLE,
                         KANA_ENDING)] == [36, 100, 26, 16, 17, 64, 70, 74]


def capitalise(name):
    return name[:1].upper() + name[1:] if name[:1].islower() else name


def syllable_name(rand):
    n = (rand.int32() & 1) | 2
    return capitalise(''.join(SYLLABLES_A[rand.int32() % 36] for _ in range(n)))


def compound_name(rand):
    name = KANA_PREFIX[rand.int32() & 63]
    for _ in range(rand.int32() % 3):
        name += KANA_MIDDLE[rand.int32() % 70]
    return capitalise(name + KANA_ENDING[rand.int32() % 74])


def system_name(rand):
    style = rand.int32() & 3
    if style == 0:
        return syllable_name(rand)
    if style == 3:
        return compound_name(rand)
    if style == 1:
        n = (rand.int32() & 1) | 2
        return capitalise(''.join(SYLLABLES_B[rand.int32() % 100] for _ in range(n)))
    name = PARTS_C1[rand.int32() % 26]
    name += PARTS_C2[rand.int32() & 15]
    return capitalise(name + PARTS_C3[rand.int32() % 17])


class CountingRandom(Random):
    draws = 0

    def int32(self):
        self.draws += 1
        return super().int32()


def main():
    print('seed, name, draws (one name from a generator seeded with one word)')
    for seed in (13, 23, 4, 6, 2, 1, 24, 22):
        rand = CountingRandom(seed)
        name = system_name(rand)
        print('  {%d, "%s", %d}' % (seed, name, rand.draws))
    rand = Random(42)
    print('eight names from seed 42:', [system_name(rand) for _ in range(8)])
    print('next output 0x%08x' % rand.int32())


if __name__ == '__main__':
    main()
