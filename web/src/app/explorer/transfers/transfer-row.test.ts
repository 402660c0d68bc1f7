import { describe, expect, it } from 'vitest';
import { fillPlaceholders, flatten } from '../../core/i18n/dictionary';
import { explorerFr } from '../explorer.fr';
import type { TransferRecord } from './transfer-record';
import { progressPercent, routeLine, shortParent, startedText, statusText, verifyHint } from './transfer-row';

const FRENCH = flatten({ explorer: explorerFr });
const t = (key: string, params?: Record<string, unknown>) => fillPlaceholders(FRENCH.get(key) ?? key, params);

const BASE: TransferRecord = {
  id: 'a',
  name: 'a.bin',
  direction: 'download',
  transferred: 0,
  total: 0,
  status: 'active',
  error: null,
  connectionId: 'u@h:22#1',
  remotePath: '/srv/www/site/a.bin',
  localPath: '/home/u/a.bin',
  startedAt: 0,
  speed: 0,
};

describe('statusText', () => {
  it.each<[string, Partial<TransferRecord>, boolean, string]>([
    ['active, nothing known yet', { transferred: 512 }, false, '512 o'],
    ['active with its total', { transferred: 1024, total: 4096 }, false, '1.0 Ko / 4.0 Ko'],
    [
      'active with total and speed',
      { transferred: 1024, total: 4096, speed: 2048 },
      false,
      '1.0 Ko / 4.0 Ko · 2.0 Ko/s',
    ],
    ['waiting', { status: 'queued' }, false, 'En attente'],
    ['done', { status: 'done' }, false, 'Terminé'],
    ['failed', { status: 'error' }, false, 'Échec'],
    ['cancelled', { status: 'cancelled' }, false, 'Annulé'],
    ['interrupted, resumable here', { status: 'interrupted' }, true, 'Interrompu'],
    ['interrupted elsewhere', { status: 'interrupted' }, false, 'Interrompu : reconnecte-toi'],
  ])('%s', (_case, change, resumable, text) => {
    expect(statusText({ ...BASE, ...change }, resumable, t)).toBe(text);
  });
});

describe('progressPercent', () => {
  it.each<[Partial<TransferRecord>, number]>([
    [{ status: 'done', transferred: 1, total: 0 }, 100],
    [{ transferred: 50, total: 0 }, 0],
    [{ transferred: 1, total: 3 }, 33],
    [{ transferred: 9, total: 4 }, 100],
  ])('%o → %i', (change, percent) => {
    expect(progressPercent({ ...BASE, ...change })).toBe(percent);
  });
});

describe('route line', () => {
  it.each([
    ['/a.bin', '/'],
    ['a.bin', '/'],
    ['/srv/a.bin', '/srv'],
    ['/srv/www/a.bin', '/srv/www'],
    ['/srv/www/site/a.bin', '…/www/site'],
  ])('the folder of %s is %s', (path, shown) => {
    expect(shortParent(path)).toBe(shown);
  });

  it('goes from the source to the destination, or shows the route given', () => {
    expect(routeLine(BASE)).toBe('…/www/site → /home/u');
    expect(routeLine({ ...BASE, direction: 'upload' })).toBe('/home/u → …/www/site');
    expect(routeLine({ ...BASE, direction: 'remote', route: 'a.example → b.example' })).toBe('a.example → b.example');
  });
});

describe('startedText and verifyHint', () => {
  it('writes the time alone today, and the date with the time on another day', () => {
    const now = new Date(2026, 2, 14, 18, 0).getTime();
    expect(startedText(new Date(2026, 2, 14, 9, 5).getTime(), now)).toBe('09:05');
    expect(startedText(new Date(2025, 11, 31, 23, 7).getTime(), now)).toBe('31/12/25 23:07');
  });

  it('explains the two verdicts in fixed words and the other states by their detail', () => {
    expect(verifyHint('ok', undefined, t)).toBe('Les empreintes sha256 locale et distante concordent.');
    expect(verifyHint('mismatch', 'x', t)).toBe('Le fichier transféré diffère de la source.');
    expect(verifyHint('skipped', 'Fichier trop volumineux', t)).toBe('Fichier trop volumineux');
  });
});
