// Schedules in words and their next run, read the way Debian's cron reads a crontab line: names of months and
// days in any case, Sunday as 0 or 7, the @ macros as their five-field forms, and a day field that starts with
// "*" counting as "*" for the either-day rule.

export type ScheduleLang = 'fr' | 'en';

export interface ScheduleWords {
  days: readonly string[];
  units: readonly string[];
  unitsPlural: readonly string[];
}

export const scheduleWords: Record<ScheduleLang, ScheduleWords> = {
  fr: {
    days: ['dimanche', 'lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi', 'samedi'],
    units: ['minute', 'heure', 'jour du mois', 'mois', 'jour de semaine'],
    unitsPlural: ['minutes', 'heures', 'jours du mois', 'mois', 'jours de semaine'],
  },
  en: {
    days: ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'],
    units: ['minute', 'hour', 'day of month', 'month', 'day of week'],
    unitsPlural: ['minutes', 'hours', 'days of month', 'months', 'days of week'],
  },
};

const wordsOf = (lang: string): ScheduleWords => (lang === 'en' ? scheduleWords.en : scheduleWords.fr);

const SPECIALS: Record<string, Record<ScheduleLang, string>> = {
  '@reboot': { fr: 'à chaque démarrage', en: 'at every boot' },
  '@yearly': { fr: 'le 1er janvier à 00:00', en: 'on 1 January at 00:00' },
  '@annually': { fr: 'le 1er janvier à 00:00', en: 'on 1 January at 00:00' },
  '@monthly': { fr: 'le 1er de chaque mois à 00:00', en: 'on the 1st of every month at 00:00' },
  '@weekly': { fr: 'chaque dimanche à 00:00', en: 'every Sunday at 00:00' },
  '@daily': { fr: 'chaque jour à 00:00', en: 'every day at 00:00' },
  '@midnight': { fr: 'chaque jour à 00:00', en: 'every day at 00:00' },
  '@hourly': { fr: 'chaque heure, à la minute 0', en: 'every hour, at minute 0' },
};

/** The five-field forms cron gives its macros (it reads them in lower case only); @reboot has none. */
const MACRO_FIELDS: Record<string, string> = {
  '@yearly': '0 0 1 1 *',
  '@annually': '0 0 1 1 *',
  '@monthly': '0 0 1 * *',
  '@weekly': '0 0 * * 0',
  '@daily': '0 0 * * *',
  '@midnight': '0 0 * * *',
  '@hourly': '0 * * * *',
};

const MONTH_NAMES = ['jan', 'feb', 'mar', 'apr', 'may', 'jun', 'jul', 'aug', 'sep', 'oct', 'nov', 'dec'];
const DAY_NAMES = ['sun', 'mon', 'tue', 'wed', 'thu', 'fri', 'sat'];

/** The weekday index (0 to 6) a day-of-week field names alone, or null. */
function singleDay(field: string): number | null {
  if (/^[0-7]$/.test(field)) return Number(field) % 7;
  const named = DAY_NAMES.indexOf(field.toLowerCase());
  return named >= 0 ? named : null;
}

const pad2 = (text: string): string => text.padStart(2, '0');

function englishOrdinal(day: string): string {
  if (!/^\d+$/.test(day)) return day;
  const n = Number(day);
  if ([11, 12, 13].includes(n % 100)) return `${day}th`;
  return `${day}${({ 1: 'st', 2: 'nd', 3: 'rd' } as Record<number, string>)[n % 10] ?? 'th'}`;
}

export function describeSchedule(expression: string, lang = 'fr'): string | null {
  const text = expression.trim();
  const en = lang === 'en';
  if (text.startsWith('@')) {
    const special = SPECIALS[text.toLowerCase()];
    return special ? special[en ? 'en' : 'fr'] : null;
  }
  const parts = text.split(/\s+/);
  if (parts.length !== 5) return null;
  const [minute, hour, dom, month, dow] = parts;
  const at = `${pad2(hour)}:${pad2(minute)}`;
  if (/^\*\/\d+$/.test(minute) && hour === '*' && dom === '*' && month === '*' && dow === '*') {
    const n = minute.slice(2);
    return en ? `every ${n} minutes` : `toutes les ${n} minutes`;
  }
  if (minute !== '*' && hour === '*' && dom === '*' && month === '*' && dow === '*') {
    return en ? `every hour, at minute ${minute}` : `chaque heure, à la minute ${minute}`;
  }
  if (minute === '*' || hour === '*') return null;
  if (dom === '*' && month === '*' && dow === '*') return en ? `every day at ${at}` : `chaque jour à ${at}`;
  const day = dom === '*' && month === '*' ? singleDay(dow) : null;
  if (day !== null) {
    const name = wordsOf(lang).days[day];
    return en ? `every ${name} at ${at}` : `chaque ${name} à ${at}`;
  }
  if (dom !== '*' && month === '*' && dow === '*') {
    return en
      ? `on the ${englishOrdinal(dom)} of every month at ${at}`
      : `le ${dom === '1' ? '1er' : dom} de chaque mois à ${at}`;
  }
  return null;
}

export interface FieldExplanation {
  label: string;
  value: string;
  says: string;
}

export function explainFields(expression: string, lang = 'fr'): FieldExplanation[] {
  const trimmed = expression.trim();
  const words = wordsOf(lang);
  const en = lang === 'en';
  const split = trimmed === '' ? [] : trimmed.split(/\s+/);
  const parts = [0, 1, 2, 3, 4].map((i) => (trimmed === '' ? '' : (split[i] ?? '*')));
  return parts.map((part, i) => {
    const unit = words.units[i];
    const mapped = (value: string): string => {
      if (i !== 4) return value;
      const day = singleDay(value);
      return day === null ? value : words.days[day];
    };
    let says: string;
    if (part === '*') says = en ? `every ${unit}` : `à chaque ${unit}`;
    else if (/^\*\/\d+$/.test(part)) {
      const n = part.slice(2);
      says = en ? `every ${n} ${words.unitsPlural[i]}` : `toutes les ${n} ${words.unitsPlural[i]}`;
    } else if (/^\d+-\d+$/.test(part)) {
      const [a, b] = part.split('-').map(mapped);
      says = en ? `from ${a} to ${b}` : `de ${a} à ${b}`;
    } else if (part.includes(',')) {
      const values = part.split(',').map(mapped);
      says = en ? `at ${values.join(' and ')}` : `à ${values.join(' et ')}`;
    } else if (i === 4) says = en ? `on ${mapped(part)}` : `le ${mapped(part)}`;
    else says = en ? `at ${part}` : `à ${part}`;
    return { label: unit, value: part, says };
  });
}

/** One field as cron holds it: the values it allows, and whether it was written starting with "*". */
interface Field {
  allowed: boolean[];
  star: boolean;
}

function numberOf(text: string, names: readonly string[] | null): number | null {
  if (/^\d+$/.test(text)) return Number(text);
  if (names) {
    const index = names.indexOf(text.toLowerCase());
    if (index >= 0) return index + (names === MONTH_NAMES ? 1 : 0);
  }
  return null;
}

/** A field read like cron reads it; null when cron would refuse the line. */
function compileField(field: string, low: number, high: number, names: readonly string[] | null): Field | null {
  const allowed = new Array<boolean>(high + 1).fill(false);
  for (const part of field.split(',')) {
    const slash = part.indexOf('/');
    const range = slash < 0 ? part : part.slice(0, slash);
    let step = 1;
    if (slash >= 0) {
      const stepText = part.slice(slash + 1);
      if (!/^\d+$/.test(stepText) || Number(stepText) <= 0) return null;
      step = Number(stepText);
    }
    // A step needs a range: cron refuses "5/10".
    if (slash >= 0 && range !== '*' && !range.includes('-')) return null;
    let first: number;
    let last: number;
    if (range === '*') {
      first = low;
      last = high;
    } else {
      const dash = range.indexOf('-');
      const a = numberOf(dash < 0 ? range : range.slice(0, dash), names);
      const b = dash < 0 ? a : numberOf(range.slice(dash + 1), names);
      if (a === null || b === null || a < low || b > high || a > high || b < low) return null;
      first = a;
      last = b;
    }
    for (let v = first; v <= last; v += step) allowed[v] = true;
  }
  return { allowed, star: field.startsWith('*') };
}

/** A five-field schedule compiled for fast matching. */
export interface CompiledSchedule {
  minutes: number[];
  hours: number[];
  dom: Field;
  months: boolean[];
  dow: boolean[];
  /** Either day field matching is enough (neither was written starting with "*"). */
  eitherDay: boolean;
  /** cron runs jobs with "*" at the head of the minute or hour field on the new clock across a time change. */
  wild: boolean;
}

export function compileSchedule(expression: string): CompiledSchedule | null {
  let text = expression.trim();
  if (text.startsWith('@')) {
    const fields = MACRO_FIELDS[text];
    if (!fields) return null;
    text = fields;
  }
  const parts = text.split(/\s+/);
  if (parts.length !== 5) return null;
  const minute = compileField(parts[0], 0, 59, null);
  const hour = compileField(parts[1], 0, 23, null);
  const dom = compileField(parts[2], 1, 31, null);
  const month = compileField(parts[3], 1, 12, MONTH_NAMES);
  const dow = compileField(parts[4], 0, 7, DAY_NAMES);
  if (!minute || !hour || !dom || !month || !dow) return null;
  const days = dow.allowed.slice(0, 7);
  if (dow.allowed[7]) days[0] = true;
  const list = (field: Field): number[] => field.allowed.flatMap((on, v) => (on ? [v] : []));
  return {
    minutes: list(minute),
    hours: list(hour),
    dom,
    months: month.allowed,
    dow: days,
    eitherDay: !dom.star && !dow.star,
    wild: minute.star || hour.star,
  };
}

const compiledCache = new Map<string, CompiledSchedule | null>();

/** Each tick re-reads the same few schedules: compile each once. */
function compiled(expression: string): CompiledSchedule | null {
  let s = compiledCache.get(expression);
  if (s === undefined) {
    if (compiledCache.size >= 1000) compiledCache.clear();
    s = compileSchedule(expression);
    compiledCache.set(expression, s);
  }
  return s;
}

export function matchCronField(field: string, value: number, base = 0): boolean {
  return field.split(',').some((part) => {
    const [range, stepText] = part.split('/');
    const step = stepText === undefined ? 1 : Number(stepText);
    if (!Number.isFinite(step) || step <= 0) return false;
    if (range === '*') return (value - base) % step === 0;
    const [aText, bText = aText] = range.split('-');
    if (!/^\d+$/.test(aText) || !/^\d+$/.test(bText)) return false;
    const a = Number(aText);
    const b = Number(bText);
    return a <= value && value <= b && (value - a) % step === 0;
  });
}

const MINUTE = 60_000;
const DAY = 86_400_000;
const HOUR = 3_600_000;
/** 29 February comes back within eight years, even across a century that skips it. */
const SEARCH_DAYS = 8 * 366;

const zoneOffset = (instant: number): number => -new Date(instant).getTimezoneOffset() * MINUTE;

const isLeap = (year: number): boolean => (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
const MONTH_DAYS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];
const daysIn = (year: number, month: number): number => (month === 2 && isLeap(year) ? 29 : MONTH_DAYS[month - 1]);

/** Whether the day field can ever be met in the allowed months (a 30 February cannot). */
function dayPossible(s: CompiledSchedule): boolean {
  if (s.eitherDay && s.dow.some(Boolean)) return true;
  for (let month = 1; month <= 12; month++) {
    if (!s.months[month]) continue;
    for (let day = 1; day <= (month === 2 ? 29 : MONTH_DAYS[month - 1]); day++) if (s.dom.allowed[day]) return true;
  }
  return false;
}

/** The instants the page's zone shows a wall time at: none in a skipped hour, two in a repeated one. */
function instantsOfWall(wall: number): number[] {
  const found: number[] = [];
  for (const offset of [zoneOffset(wall - 18 * HOUR), zoneOffset(wall + 18 * HOUR)]) {
    const instant = wall - offset;
    if (zoneOffset(instant) === offset && !found.includes(instant)) found.push(instant);
  }
  return found.sort((a, b) => a - b);
}

/** The first instant after the skipped hour holding a wall time. */
function gapEnd(wall: number): number {
  let before = wall - zoneOffset(wall + 18 * HOUR);
  let after = wall - zoneOffset(wall - 18 * HOUR);
  const beforeOffset = zoneOffset(before);
  while (after - before > MINUTE) {
    const middle = before + Math.floor((after - before) / 2 / MINUTE) * MINUTE;
    if (zoneOffset(middle) === beforeOffset) before = middle;
    else after = middle;
  }
  return after;
}

/** The runs of one wall day whose clock changes that day, per cron(8): fixed times once, skipped ones after the gap. */
function changingDayRuns(s: CompiledSchedule, dayWall: number): number[] {
  const runs: number[] = [];
  for (const h of s.hours) {
    for (const m of s.minutes) {
      const wall = dayWall + h * HOUR + m * MINUTE;
      const instants = instantsOfWall(wall);
      if (instants.length === 0) {
        if (!s.wild) runs.push(gapEnd(wall));
      } else runs.push(...(s.wild ? instants : instants.slice(0, 1)));
    }
  }
  return runs.sort((a, b) => a - b);
}

/**
 * The next run after `from` (epoch ms), or null. With the server's offset known and unlike the page's, the server
 * keeps that fixed offset; otherwise the server is taken to share the page's zone, time changes included.
 */
export function nextRunOf(expression: string, from: number, serverOffsetMinutes: number | null = null): number | null {
  const s = compiled(expression);
  if (!s || s.minutes.length === 0 || s.hours.length === 0 || !dayPossible(s)) return null;
  const start = Math.floor(from / MINUTE) * MINUTE + MINUTE;
  const fixed =
    serverOffsetMinutes !== null && serverOffsetMinutes * MINUTE !== zoneOffset(from)
      ? serverOffsetMinutes * MINUTE
      : null;
  const offsetNear = (instant: number): number => fixed ?? zoneOffset(instant);
  const startWall = start + offsetNear(start);
  const first = new Date(startWall);
  let year = first.getUTCFullYear();
  let month = first.getUTCMonth() + 1;
  let day = first.getUTCDate();
  let weekday = first.getUTCDay();
  for (let n = 0; n <= SEARCH_DAYS;) {
    if (!s.months[month]) {
      const skipped = daysIn(year, month) - day + 1;
      n += skipped;
      weekday = (weekday + skipped) % 7;
      month += 1;
      day = 1;
      if (month > 12) {
        month = 1;
        year += 1;
      }
      continue;
    }
    const dayWall = Date.UTC(year, month - 1, day);
    const d = s.dom.allowed[day];
    const w = s.dow[weekday];
    if (s.eitherDay ? d || w : d && w) {
      const before = offsetNear(dayWall - 14 * HOUR);
      const after = offsetNear(dayWall + DAY + 14 * HOUR);
      if (before === after) {
        const lowest = n === 0 ? startWall - dayWall : 0;
        for (const h of s.hours) {
          if ((h + 1) * HOUR <= lowest) continue;
          for (const m of s.minutes) {
            const at = h * HOUR + m * MINUTE;
            if (at >= lowest) return dayWall + at - before;
          }
        }
      } else {
        const run = changingDayRuns(s, dayWall).find((instant) => instant >= start);
        if (run !== undefined) return run;
      }
    }
    n += 1;
    day += 1;
    weekday = (weekday + 1) % 7;
    if (day > daysIn(year, month)) {
      day = 1;
      month += 1;
      if (month > 12) {
        month = 1;
        year += 1;
      }
    }
  }
  return null;
}

export function untilText(time: number | null, now: number, lang = 'fr'): string {
  if (time === null) return '—';
  const s = Math.max(1, Math.round((time - now) / 1000));
  const days = Math.floor(s / 86400);
  const rest = s % 86400;
  const clock = [Math.floor(rest / 3600), Math.floor((rest % 3600) / 60), rest % 60]
    .map((n) => String(n).padStart(2, '0'))
    .join(':');
  if (lang === 'en') return days > 0 ? `in ${days}d ${clock}` : `in ${clock}`;
  return days > 0 ? `dans ${days} j ${clock}` : `dans ${clock}`;
}
