import { describe, expect, it } from 'vitest';
import {
  alertOf,
  diskMeasures,
  loadOf,
  memoryMeasure,
  readingsOf,
  sizeWords,
  trendPoints,
  uptimeOf,
} from './system-measures';

const DF = [
  'Filesystem     1024-blocks      Used Available Capacity Mounted on',
  '/dev/sda1        100000000  91000000   9000000      91% /',
  'tmpfs              1000000   1000000         0     100% /run',
  '/dev/sdb1             1000       100         0     100% /srv/full',
  '/dev/sdc1             1000         -       900       -  /srv/unknown',
  '/dev/sda2           500000    100000    400000      20% /boot/efi',
  '/dev/sdd1          2000000    500000   1500000      25% /mnt/with space',
].join('\n');

describe('system measures', () => {
  it.each<[number, string]>([
    [512, '512 Ko'],
    [1024, '1 Mo'],
    [1536, '1.5 Mo'],
    [10 * 1024 * 1024 + 600_000, '11 Go'],
    [3 * 1024 ** 3, '3 To'],
  ])('%d KiB reads %s', (kib, words) => {
    expect(sizeWords(kib)).toBe(words);
  });

  it('reads memory from free, else from /proc/meminfo', () => {
    const free = memoryMeasure(
      '               total        used        free      shared  buff/cache   available\nMem:         1000000      500000      100000        1000      400000      600000\nSwap: 0 0 0',
    );
    expect(free).toMatchObject({ key: 'memory', label: 'Mémoire', pct: 40, level: 'ok', detail: '391 Mo / 977 Mo' });
    expect(memoryMeasure('MemTotal:       2000000 kB\nMemFree: 1 kB\nMemAvailable:    100000 kB')).toMatchObject({
      pct: 95,
      level: 'crit',
    });
    expect(memoryMeasure('')).toBeNull();
  });

  it('keeps real disks, fullest first, skipping memory file systems, unknown use and system mounts', () => {
    expect(diskMeasures(DF).map((d) => [d.label, d.pct, d.level, d.detail])).toEqual([
      ['/srv/full', 100, 'crit', '0 Ko libres'],
      ['/', 91, 'crit', '8.6 Go libres'],
      ['/mnt/with space', 25, 'ok', '1.4 Go libres'],
    ]);
  });

  it('takes memory first then three disks, and alerts on the highest critical one', () => {
    const readings = readingsOf({
      mem: 'MemTotal: 1000 kB\nMemAvailable: 600 kB',
      df: DF,
      uptime: ' 10:00:01 up 3 days,  4:05,  2 users,  load average: 0,52, 0,40, 0,31',
    });
    expect(readings.measures.map((m) => m.key)).toEqual(['memory', 'disk:/srv/full', 'disk:/', 'disk:/mnt/with space']);
    expect(alertOf(readings.measures)?.label).toBe('/srv/full');
    expect(readings.load).toBe('0.52  0.40  0.31');
    expect(readings.uptime).toBe('3 days,  4:05');
    expect(readingsOf(null)).toEqual({ measures: [], load: '—', uptime: '—' });
  });

  it('writes the readings in the words it is given', () => {
    const words = { memory: 'Memory', free: '{size} free', units: ['KB', 'MB', 'GB', 'TB'] };
    const readings = readingsOf({ mem: 'MemTotal: 2048 kB\nMemAvailable: 1024 kB', df: DF }, words);
    expect(readings.measures.map((m) => [m.label, m.detail])).toEqual([
      ['Memory', '1 MB / 2 MB'],
      ['/srv/full', '0 KB free'],
      ['/', '8.6 GB free'],
      ['/mnt/with space', '1.4 GB free'],
    ]);
  });

  it('reads BSD load averages and words a missing uptime as a dash', () => {
    expect(loadOf('up 2 mins, 1 user, load averages: 1.10 0.90 0.80')).toBe('1.10  0.90  0.80');
    expect(uptimeOf('up 2 mins, 1 user, load averages: 1.10 0.90 0.80')).toBe('2 mins');
    expect(uptimeOf('nothing here')).toBe('—');
  });

  it('draws the trend in a 100 × 100 box once it has two points', () => {
    expect(trendPoints([40])).toBe('');
    expect(trendPoints([40, 45, 50])).toBe('0.0,60.0 50.0,55.0 100.0,50.0');
  });
});
