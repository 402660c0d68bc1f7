// What the server panel reads from the system snapshot: memory and the fullest disks as measures, the load and the
// uptime. The snapshot's texts are free's (or /proc/meminfo's), df -P -k's and uptime's output, sizes in KiB.

export type MeasureLevel = 'ok' | 'warn' | 'crit';

export interface Measure {
  /** "memory" or "disk:<mount>". */
  key: string;
  label: string;
  pct: number;
  detail: string;
  level: MeasureLevel;
}

export interface ServerReadings {
  measures: Measure[];
  /** The three load averages, or "—". */
  load: string;
  uptime: string;
}

/** Points a trend keeps. */
export const TREND_POINTS = 24;

/** The words a reading is written with, in the window's language. */
export interface MeasureWords {
  memory: string;
  /** "{size}" stands for the free space. */
  free: string;
  /** KiB, MiB, GiB, TiB. */
  units: readonly string[];
}

export const FRENCH_MEASURE_WORDS: MeasureWords = {
  memory: 'Mémoire',
  free: '{size} libres',
  units: ['Ko', 'Mo', 'Go', 'To'],
};
const SKIPPED_FS = new Set(['tmpfs', 'devtmpfs', 'udev', 'overlay', 'squashfs', 'none', 'shm', 'efivarfs']);
const SKIPPED_MOUNTS = ['/snap', '/sys', '/dev', '/boot'];

/** A size in KiB, in the largest unit that keeps it at 1 or more. */
export function sizeWords(kib: number, units: readonly string[] = FRENCH_MEASURE_WORDS.units): string {
  let value = kib;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit++;
  }
  const shown = value >= 10 || unit === 0 ? String(Math.round(value)) : value.toFixed(1).replace(/\.0$/, '');
  return `${shown} ${units[unit]}`;
}

export const levelOf = (pct: number): MeasureLevel => (pct >= 90 ? 'crit' : pct >= 75 ? 'warn' : 'ok');

function measure(key: string, label: string, pct: number, detail: string): Measure {
  return { key, label, pct, detail, level: levelOf(pct) };
}

export function memoryMeasure(mem: string, words: MeasureWords = FRENCH_MEASURE_WORDS): Measure | null {
  let total = NaN;
  let used = NaN;
  const free = /^Mem:\s+(.*)$/m.exec(mem)?.[1].trim().split(/\s+/).map(Number);
  if (free && free.length >= 6 && free.slice(0, 6).every(Number.isFinite)) {
    total = free[0];
    used = total - free[5];
  } else {
    const field = (name: string) => Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(mem)?.[1]);
    total = field('MemTotal');
    used = total - field('MemAvailable');
  }
  if (!Number.isFinite(total) || !Number.isFinite(used) || total <= 0) return null;
  const detail = `${sizeWords(used, words.units)} / ${sizeWords(total, words.units)}`;
  return measure('memory', words.memory, Math.round((used / total) * 100), detail);
}

/** The real disks, fullest first. */
export function diskMeasures(df: string, words: MeasureWords = FRENCH_MEASURE_WORDS): Measure[] {
  const disks: Measure[] = [];
  for (const line of df.split('\n').slice(1)) {
    const columns = line.trim().split(/\s+/);
    if (columns.length < 6) continue;
    const [fs, sizeText, usedText, availText] = columns;
    const mount = columns.slice(5).join(' ');
    const size = Number(sizeText);
    const used = Number(usedText);
    if (SKIPPED_FS.has(fs) || !Number.isFinite(size) || size === 0 || usedText === '' || !Number.isFinite(used))
      continue;
    if (SKIPPED_MOUNTS.some((skip) => mount === skip || mount.startsWith(`${skip}/`))) continue;
    const avail = Number(availText);
    const total = used + (Number.isFinite(avail) ? avail : 0);
    const pct = total === 0 ? 0 : Math.ceil((used / total) * 100);
    const free = Number.isFinite(avail) ? avail : size - used;
    disks.push(measure(`disk:${mount}`, mount, pct, words.free.replace('{size}', sizeWords(free, words.units))));
  }
  return disks.sort((a, b) => b.pct - a.pct);
}

export function loadOf(uptime: string): string {
  const match = /load averages?:\s*([\d.,]+)[,\s]+([\d.,]+)[,\s]+([\d.,]+)/.exec(uptime);
  if (!match) return '—';
  return match
    .slice(1, 4)
    .map((value) => value.replace(/,$/, '').replace(',', '.'))
    .join('  ');
}

export function uptimeOf(uptime: string): string {
  const match = /\bup\s+(.*?),\s*\d+\s+users?\b/.exec(uptime);
  return match ? match[1].trim() : '—';
}

/** A system snapshot: memory first, then the three fullest disks. */
export function readingsOf(stats: unknown, words: MeasureWords = FRENCH_MEASURE_WORDS): ServerReadings {
  const text = (key: string): string => {
    const value = (stats as Record<string, unknown> | null)?.[key];
    return typeof value === 'string' ? value : '';
  };
  const memory = memoryMeasure(text('mem'), words);
  return {
    measures: [...(memory ? [memory] : []), ...diskMeasures(text('df'), words).slice(0, 3)],
    load: loadOf(text('uptime')),
    uptime: uptimeOf(text('uptime')),
  };
}

/** The highest critical measure, or null. */
export function alertOf(measures: readonly Measure[]): Measure | null {
  let alert: Measure | null = null;
  for (const m of measures) if (m.level === 'crit' && (alert === null || m.pct > alert.pct)) alert = m;
  return alert;
}

/** The trend as polyline points in a 100 × 100 box; empty under two points. */
export function trendPoints(values: readonly number[]): string {
  if (values.length < 2) return '';
  const step = 100 / (values.length - 1);
  return values.map((value, i) => `${(i * step).toFixed(1)},${(100 - value).toFixed(1)}`).join(' ');
}
