import { afterEach, describe, expect, it, vi } from 'vitest';
import fixture from './next-runs.fixture.json';
import { compileSchedule, describeSchedule, explainFields, matchCronField, nextRunOf, untilText } from './schedule';

afterEach(() => {
  vi.unstubAllEnvs();
});

interface Row {
  expression: string;
  zone: string;
  from: number;
  serverOffsetMinutes: number | null;
  next: number | null;
}

describe('nextRunOf against the reference walk (tools/next-run-reference.py)', () => {
  it.each((fixture as Row[]).map((row) => [row.expression, row.zone, row.serverOffsetMinutes, row] as const))(
    '%j in %s, server offset %j',
    (_expression, _zone, _offset, row) => {
      vi.stubEnv('TZ', row.zone);
      expect(nextRunOf(row.expression, row.from, row.serverOffsetMinutes)).toBe(row.next);
    },
  );

  it('reads the page zone when the server offset agrees with it, a fixed shift otherwise', () => {
    vi.stubEnv('TZ', 'Europe/Paris');
    // Saturday 28 March 2026 12:00 in Paris (+01:00); the clock goes forward that night.
    const from = Date.UTC(2026, 2, 28, 11, 0);
    expect(nextRunOf('0 3 * * *', from, 60)).toBe(Date.UTC(2026, 2, 29, 1, 0));
    expect(nextRunOf('0 3 * * *', from, null)).toBe(Date.UTC(2026, 2, 29, 1, 0));
    // A server at a fixed +01:00 knows no summer time: its 03:00 that night is 02:00 UTC.
    expect(nextRunOf('0 3 * * *', Date.UTC(2026, 2, 29, 1, 30), 60)).toBe(Date.UTC(2026, 2, 29, 2, 0));
  });
});

describe('compileSchedule', () => {
  // As Debian's crontab took or refused each line when it was given it.
  it.each<[string, boolean]>([
    ['*/15 * * * *', true],
    ['0 4 * * 7', true],
    ['0 4 * * SUN', true],
    ['0 4 * * mon-wed', true],
    ['0 0 * * sun-7', true],
    ['0 4 1 JUL *', true],
    ['0 4 1 jan-mar/2 *', true],
    ['0 4 * * 5-7', true],
    ['@daily', true],
    ['10-5 * * * *', true],
    ['0 0 30 2 *', true],
    ['0 4 * * Sunday', false],
    ['@DAILY', false],
    ['@every5m', false],
    ['0 0 * 13 *', false],
    ['0 0 0 * *', false],
    ['*/0 * * * *', false],
    ['5/10 * * * *', false],
    ['0 4 * * 8', false],
    ['0 24 * * *', false],
    ['0 0 1,,2 * *', false],
  ])('%j is taken: %s', (expression, taken) => {
    expect(compileSchedule(expression) !== null).toBe(taken);
  });
});

describe('describeSchedule', () => {
  it.each<[string, string, string | null]>([
    ['*/15 * * * *', 'fr', 'toutes les 15 minutes'],
    ['0 * * * *', 'fr', 'chaque heure, à la minute 0'],
    ['0 3 * * *', 'fr', 'chaque jour à 03:00'],
    ['0 4 * * 1', 'fr', 'chaque lundi à 04:00'],
    ['0 4 * * 7', 'fr', 'chaque dimanche à 04:00'],
    ['0 4 * * FRI', 'en', 'every Friday at 04:00'],
    ['0 0 1 * *', 'fr', 'le 1er de chaque mois à 00:00'],
    ['0 0 1 * *', 'en', 'on the 1st of every month at 00:00'],
    ['30 6 12 * *', 'en', 'on the 12th of every month at 06:30'],
    ['30 6 22 * *', 'en', 'on the 22nd of every month at 06:30'],
    ['@DAILY', 'fr', 'chaque jour à 00:00'],
    ['@reboot', 'en', 'at every boot'],
    ['@every5m', 'fr', null],
    ['0 12 13 * 5', 'fr', null],
    ['* * *', 'fr', null],
  ])('%j in %s', (expression, lang, phrase) => {
    expect(describeSchedule(expression, lang)).toBe(phrase);
  });
});

describe('explainFields', () => {
  it('words each cell, naming days and plural units', () => {
    expect(explainFields('*/10 1-5 1,15 * 0', 'fr').map((row) => row.says)).toEqual([
      'toutes les 10 minutes',
      'de 1 à 5',
      'à 1 et 15',
      'à chaque mois',
      'le dimanche',
    ]);
    expect(explainFields('5 */2 */3', 'en').map((row) => row.says)).toEqual([
      'at 5',
      'every 2 hours',
      'every 3 days of month',
      'every month',
      'every day of week',
    ]);
    expect(explainFields('', 'fr').map((row) => row.value)).toEqual(['', '', '', '', '']);
  });
});

describe('matchCronField', () => {
  it.each<[string, number, number, boolean]>([
    ['*', 17, 0, true],
    ['*/5', 15, 0, true],
    ['*/2', 3, 1, true],
    ['*/2', 2, 1, false],
    ['1-10/3', 7, 0, true],
    ['1-10/3', 8, 0, false],
    ['3,9', 9, 0, true],
    ['*/0', 0, 0, false],
    ['x', 1, 0, false],
  ])('%j at %d (base %d)', (field, value, base, matches) => {
    expect(matchCronField(field, value, base)).toBe(matches);
  });
});

describe('untilText', () => {
  const now = 1_700_000_000_000;
  it.each<[number | null, string, string]>([
    [now + 90_000, 'fr', 'dans 00:01:30'],
    [now + 26 * 3_600_000, 'fr', 'dans 1 j 02:00:00'],
    [now + 26 * 3_600_000, 'en', 'in 1d 02:00:00'],
    [now - 5_000, 'fr', 'dans 00:00:01'],
    [null, 'en', '—'],
  ])('%j in %s', (time, lang, text) => {
    expect(untilText(time, now, lang)).toBe(text);
  });
});
