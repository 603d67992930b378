#!/usr/bin/env python3
"""Reference model of the texts pinned in LuaFormat_test.cpp.

Written from the rules of the Format module: distances with strict unit
thresholds in fixed notation, durations in weeks, days, hours, minutes and
seconds, money as amount * 100 truncated to hundredths (in double precision)
then printed with "%.2f" and digit groups, dates from the calendar counted
from 3200-01-01 (Python's datetime), and the named templates of the test's
small language ("%acceleration{f:.2} G", "%mass t" with six significant
digits when a reference has no spec).

    python3 tests/bindings/format_model.py
"""

import datetime
import math

LANG = {'UNIT_AU': 'AU', 'UNIT_LY': 'ly', 'UNIT_WEEKS': 'w ', 'UNIT_DAYS': 'd ', 'UNIT_HOURS': 'h ',
        'UNIT_MINUTES': 'min ', 'UNIT_SECONDS': 's', 'DECIMAL': '.', 'GROUP_SEP': ',', 'GROUP_NUM': 3,
        'GROUP_MIN': 1000, 'MONTHS': {1: 'Jan', 2: 'Feb', 12: 'Dec'}}


def distance(x, precision=2):
    if x < 1000:
        return '%.0f m' % x
    if x < 1000000:
        return '%.*f km' % (precision, x * 0.001)
    if x < 1.49598e9:
        return '%.*f Mm' % (precision, x * 1e-6)
    if x < 946069948281651.2:
        return '%.*f %s' % (precision, x / 1.49598e11, LANG['UNIT_AU'])
    return '%.*f %s' % (precision, x / 9460699482816512.0, LANG['UNIT_LY'])


def duration(x):
    s = int(x)
    d = s // 86400
    weeks, days = d // 7, d % 7
    hours = s // 3600 - 24 * d
    minutes = s // 60 - 60 * (s // 3600)
    out = ''
    for value, unit in ((weeks, 'UNIT_WEEKS'), (days, 'UNIT_DAYS'), (hours, 'UNIT_HOURS'),
                        (minutes, 'UNIT_MINUTES')):
        if value:
            out += str(value) + LANG[unit]
    if weeks == 0 and days == 0 and hours == 0 and (s % 60 or minutes == 0):
        out += str(s % 60) + LANG['UNIT_SECONDS']
    return out


def money(amount, show_cents=True):
    hundredths = math.trunc(amount * 100)  # double precision, toward zero
    v = hundredths * 0.01
    if not show_cents:
        v = math.floor(abs(v) + 0.5) * (1 if v >= 0 else -1)
    text = ('-$%.2f' if v < 0 else '$%.2f') % abs(v)
    p = text.index('.')
    text = text[:p] + LANG['DECIMAL'] + text[p + 1:] if show_cents else text[:p]
    g = LANG['GROUP_NUM']
    if g and abs(v) >= LANG['GROUP_MIN']:
        digits_start = 2 if text.startswith('-') else 1
        while g < p - digits_start:
            p -= g
            text = text[:p] + LANG['GROUP_SEP'] + text[p:]
    return text


def calendar(game_time):
    return datetime.datetime(3200, 1, 1) + datetime.timedelta(seconds=int(game_time))


def date(game_time):
    t = calendar(game_time)
    return ('%02d:%02d:%02d %d %s %d' % (t.hour, t.minute, t.second, t.day, LANG['MONTHS'][t.month],
                                         t.year))[:31]


def date_only(game_time):
    t = calendar(game_time)
    return ('%d %s %d' % (t.day, LANG['MONTHS'][t.month], t.year))[:15]


def main():
    cases = [
        ('Format.Distance(999.4)', distance(999.4)),
        ('Format.Distance(1000)', distance(1000)),
        ('Format.Distance(1234567)', distance(1234567)),
        ('Format.Distance(1495980000)', distance(1495980000)),
        ('Format.Distance(946069948281651.2)', distance(946069948281651.2)),
        ('Format.Distance(9460699482816512)', distance(9460699482816512)),
        ('Format.Distance(-5)', distance(-5)),
        ('Format.Duration(0)', duration(0)),
        ('Format.Duration(90)', duration(90)),
        ('Format.Duration(3600)', duration(3600)),
        ('Format.Duration(8 * 86400)', duration(8 * 86400)),
        ('Format.Money(1234.5)', money(1234.5)),
        ('Format.Money(1234.5, false)', money(1234.5, False)),
        ('Format.Money(-0.5)', money(-0.5)),
        ('Format.Money(999.99)', money(999.99)),
        ('Format.Money(0.29)', money(0.29)),
        ('Format.Money(19.99)', money(19.99)),
        ('Format.Money(1234567.891)', money(1234567.891)),
        ('Format.Money(-2000, false)', money(-2000, False)),
        ('Format.Money(5, nil)', money(5)),
        ("Format.Money(5, 'no')", money(5)),
        ('Format.Date(0)', date(0)),
        ('Format.Date(86400 * 31 + 3661)', date(86400 * 31 + 3661)),
        ('Format.DateOnly(86400 * 730 + 59)', date_only(86400 * 730 + 59)),
        ('Format.AccelG(9.81)', '%.2f G' % 9.81),
        ('Format.MassTonnes(12.345678)', '%g t' % 12.345678),
    ]
    for expression, text in cases:
        print('{"%s", "%s"},' % (expression.replace('"', '\\"'), text))


if __name__ == '__main__':
    main()
