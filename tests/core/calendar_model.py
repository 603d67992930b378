#!/usr/bin/env python3
"""Reference model of the calendar values pinned in DateTime_test.cpp and
UnitFormats_test.cpp.

Python's datetime (the proleptic Gregorian calendar) gives the microseconds
since 2001-01-01 and the dates of game times, which count seconds from
3200-01-01 and are truncated toward zero to whole seconds. Dates print as
"%02d:%02d:%02d %d %s %d" cut to 31 bytes and "%d %s %d" cut to 15, with the
test's month names.

    python3 tests/core/calendar_model.py
"""

import datetime

EPOCH = datetime.datetime(2001, 1, 1)
GAME_START = datetime.datetime(3200, 1, 1)
MONTHS = {1: 'Jan', 2: 'Feb', 9: 'September', 12: 'Dec'}


def microseconds(year, month, day):
    delta = datetime.datetime(year, month, day) - EPOCH
    return (delta.days * 86400 + delta.seconds) * 1000000 + delta.microseconds


def game_date(game_time):
    t = GAME_START + datetime.timedelta(seconds=int(game_time))  # int() truncates toward zero
    date = '%02d:%02d:%02d %d %s %d' % (t.hour, t.minute, t.second, t.day, MONTHS[t.month], t.year)
    return date[:31], ('%d %s %d' % (t.day, MONTHS[t.month], t.year))[:15]


def main():
    print('date -> microseconds since 2001-01-01')
    for y, m, d in ((2001, 1, 1), (1970, 1, 1), (3200, 1, 1), (2100, 3, 1), (2400, 2, 29), (2400, 12, 31),
                    (1, 1, 1), (9999, 12, 31), (1600, 2, 29)):
        print('  {%d, %d, %d, %d}' % (y, m, d, microseconds(y, m, d)))
    print('game time -> date, date only')
    for game_time in (0, 2682061.5, -1.5, 31622400, 1e9):
        print('  {%r, "%s", "%s"}' % ((game_time,) + game_date(game_time)))


if __name__ == '__main__':
    main()
