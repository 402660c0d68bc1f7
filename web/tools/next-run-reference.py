#!/usr/bin/python3
"""Writes src/app/tornel/next-runs.fixture.json: the next run of cron lines, found by a plain walk.

Written from crontab(5) and cron(8) alone, in Debian's python3 with zoneinfo, so that the page's faster search
has an independent reference. The walk steps over real minutes (UTC instants); a day whose date cannot match is
stepped over whole. cron(8) on time changes: a job at a fixed time (no "*" at the head of its minute or hour
field) runs once in a repeated hour, and one whose time was skipped runs at the first minute after the gap; jobs
with "*" there follow the new clock.

Run: /usr/bin/python3 web/tools/next-run-reference.py
"""
import datetime as dt
import json
import pathlib
import zoneinfo

MONTHS = ["jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"]
DAYS = ["sun", "mon", "tue", "wed", "thu", "fri", "sat"]
MACROS = {
    "@yearly": "0 0 1 1 *",
    "@annually": "0 0 1 1 *",
    "@monthly": "0 0 1 * *",
    "@weekly": "0 0 * * 0",
    "@daily": "0 0 * * *",
    "@midnight": "0 0 * * *",
    "@hourly": "0 * * * *",
}
BOUND_MINUTES = 8 * 366 * 1440
UTC = dt.timezone.utc


def value(text, names, first):
    if text.isdigit():
        return int(text)
    if names and text.lower() in names:
        return names.index(text.lower()) + first
    raise ValueError(text)


def field(text, low, high, names=None, first=0):
    """The set of values a field allows (crontab(5): lists, ranges, steps, names)."""
    out = set()
    for part in text.split(","):
        rng, slash, step = part.partition("/")
        step_given = bool(slash)
        step = int(step) if step else 1
        if step <= 0:
            raise ValueError(part)
        if rng == "*":
            a, b = low, high
        else:
            if step_given and "-" not in rng:
                raise ValueError(part)  # crontab(5): a step follows a range
            a_text, _, b_text = rng.partition("-")
            a = value(a_text, names, first)
            b = value(b_text, names, first) if b_text else a
            if not (low <= a <= high and low <= b <= high):
                raise ValueError(part)
        out.update(range(a, b + 1, step))
    return out


class Line:
    def __init__(self, expression):
        expression = MACROS.get(expression, expression)
        m, h, dom, mon, dow = expression.split()
        self.minutes = field(m, 0, 59)
        self.hours = field(h, 0, 23)
        self.dom = field(dom, 1, 31)
        self.months = field(mon, 1, 12, MONTHS, 1)
        days = field(dow, 0, 7, DAYS, 0)
        self.dow = {d % 7 for d in days}
        self.either = not dom.startswith("*") and not dow.startswith("*")
        self.wild = m.startswith("*") or h.startswith("*")

    def day(self, wall):
        if wall.month not in self.months:
            return False
        d = wall.day in self.dom
        w = (wall.isoweekday() % 7) in self.dow
        return (d or w) if self.either else (d and w)

    def at(self, wall):
        return self.day(wall) and wall.hour in self.hours and wall.minute in self.minutes


def next_run(expression, start_ms, zone, server_offset):
    try:
        line = Line(expression)
    except (ValueError, KeyError):
        return None
    tz = zoneinfo.ZoneInfo(zone)
    start = dt.datetime.fromtimestamp(start_ms // 1000, UTC).replace(second=0) + dt.timedelta(minutes=1)
    page_offset = dt.datetime.fromtimestamp(start_ms / 1000, tz).utcoffset()
    fixed = None
    if server_offset is not None and dt.timedelta(minutes=server_offset) != page_offset:
        fixed = dt.timezone(dt.timedelta(minutes=server_offset))
    t = start
    end = start + dt.timedelta(minutes=BOUND_MINUTES)
    while t < end:
        wall = t.astimezone(fixed or tz)
        if not line.day(wall):
            prev_wall = (t - dt.timedelta(minutes=1)).astimezone(fixed or tz)
            if prev_wall.utcoffset() == wall.utcoffset() or not line.day(prev_wall):
                midnight = dt.datetime(wall.year, wall.month, wall.day, tzinfo=wall.tzinfo) + dt.timedelta(days=1)
                t = max(t + dt.timedelta(minutes=1), midnight.astimezone(UTC))
                continue
        prev = (t - dt.timedelta(minutes=1)).astimezone(fixed or tz)
        if fixed is None and prev.utcoffset() != wall.utcoffset():
            jump = (wall.utcoffset() - prev.utcoffset()) // dt.timedelta(minutes=1)
            if jump > 0 and not line.wild:
                # Clock moved forward: fixed-time jobs of the skipped minutes run now.
                naive = prev.replace(tzinfo=None)
                for k in range(1, jump + 1):
                    if line.at(naive + dt.timedelta(minutes=k)):
                        return int(t.timestamp() * 1000)
        if line.at(wall):
            repeated = fixed is None and wall.fold == 1
            if not (repeated and not line.wild):
                return int(t.timestamp() * 1000)
        t += dt.timedelta(minutes=1)
    return None


def ms(zone, text):
    naive = dt.datetime.fromisoformat(text)
    return int(naive.replace(tzinfo=zoneinfo.ZoneInfo(zone)).timestamp() * 1000)


# (expression, zone, page's local start, server offset in minutes or None)
CASES = [
    ("*/15 * * * *", "Europe/Paris", "2026-05-10 10:07:30", None),
    ("0 3 * * *", "Europe/Paris", "2026-05-10 20:00:00", None),
    ("0 3 * * *", "Europe/Paris", "2026-05-10 20:00:00", 480),
    ("0 3 * * *", "Europe/Paris", "2026-05-10 20:00:00", 120),
    ("0 3 * * *", "UTC", "2026-05-10 20:00:00", -300),
    ("0 3 * * *", "UTC", "2026-05-10 20:00:00", 0),
    ("30 6 12 * *", "UTC", "2026-05-12 06:30:00", None),
    ("5-10/2 8-9 * * *", "UTC", "2026-05-10 08:09:00", None),
    ("0 12 13 * 5", "Europe/Paris", "2026-02-01 00:00:00", None),
    ("0 12 13 * 5", "Europe/Paris", "2026-02-07 00:00:00", None),
    ("0 12 * * 5", "Europe/Paris", "2026-02-07 00:00:00", None),
    ("0 12 */2 * 5", "Europe/Paris", "2026-02-07 00:00:00", None),
    ("0 12 13 * */2", "Europe/Paris", "2026-02-02 00:00:00", None),
    ("0 4 * * 7", "UTC", "2026-05-11 00:00:00", None),
    ("0 4 * * 5-7", "UTC", "2026-05-11 00:00:00", None),
    ("0 4 * * SUN", "UTC", "2026-05-11 00:00:00", None),
    ("0 4 * * mon-wed", "UTC", "2026-05-13 05:00:00", None),
    ("0 4 1 JUL *", "UTC", "2026-05-11 00:00:00", None),
    ("0 4 1 jan-mar/2 *", "UTC", "2026-05-11 00:00:00", None),
    ("15 10 * * 1,3,5", "Europe/Paris", "2026-05-15 10:15:00", None),
    ("@daily", "Europe/Paris", "2026-05-10 20:00:00", None),
    ("@hourly", "Europe/Paris", "2026-05-10 20:00:00", None),
    ("@weekly", "UTC", "2026-05-10 20:00:00", None),
    ("@monthly", "UTC", "2026-05-10 20:00:00", None),
    ("@yearly", "UTC", "2026-05-10 20:00:00", None),
    ("@annually", "Europe/Paris", "2026-05-10 20:00:00", None),
    ("@reboot", "UTC", "2026-05-10 20:00:00", None),
    ("0 0 31 * *", "UTC", "2026-04-01 00:00:00", None),
    ("0 0 31 4,6 *", "UTC", "2026-04-01 00:00:00", None),
    ("0 0 29 2 *", "UTC", "2026-03-01 00:00:00", None),
    ("0 0 29 2 *", "Europe/Paris", "2096-03-01 00:00:00", None),
    ("0 0 30 2 *", "UTC", "2026-03-01 00:00:00", None),
    ("0 0 * 13 *", "UTC", "2026-03-01 00:00:00", None),
    ("0 0 0 * *", "UTC", "2026-03-01 00:00:00", None),
    ("*/0 * * * *", "UTC", "2026-03-01 00:00:00", None),
    # Spring forward in Paris on 29 March 2026 (02:00 becomes 03:00) and back on 25 October (03:00 becomes 02:00).
    ("30 2 * * *", "Europe/Paris", "2026-03-29 01:00:00", None),
    ("30 2 * * *", "Europe/Paris", "2026-03-28 12:00:00", None),
    ("0 3 * * *", "Europe/Paris", "2026-03-29 01:00:00", None),
    ("*/20 * * * *", "Europe/Paris", "2026-03-29 01:50:00", None),
    ("30 * * * *", "Europe/Paris", "2026-03-29 01:40:00", None),
    ("* 2 * * *", "Europe/Paris", "2026-03-28 12:00:00", None),
    ("30 2 * * *", "Europe/Paris", "2026-10-25 02:45:00", None),
    ("30 2 * * *", "Europe/Paris", "2026-10-25 01:00:00", None),
    ("*/20 * * * *", "Europe/Paris", "2026-10-25 02:45:00", None),
    ("30 2 * * *", "UTC", "2026-03-29 01:00:00", None),
]


def main():
    rows = []
    for expression, zone, local, offset in CASES:
        start = ms(zone, local)
        rows.append(
            {
                "expression": expression,
                "zone": zone,
                "from": start,
                "serverOffsetMinutes": offset,
                "next": next_run(expression, start, zone, offset),
            }
        )
    out = pathlib.Path(__file__).resolve().parent.parent / "src" / "app" / "tornel" / "next-runs.fixture.json"
    out.write_text(json.dumps(rows, indent=2, ensure_ascii=False) + "\n")


if __name__ == "__main__":
    main()
