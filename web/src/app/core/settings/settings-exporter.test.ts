import { describe, expect, it } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { SettingsExporter, exportFileName } from './settings-exporter';
import { SettingsStore } from './settings-store';
import { installFakeHost } from '../../../testing/fake-host';

describe('configuration export', () => {
  it.each([
    [
      'a moment east of UTC, just before local midnight',
      '2026-03-01T23:59:00+02:00',
      'velmar-reglages-2026-03-01-21-59.json',
    ],
    ['a moment west of UTC, late in the evening', '2026-12-31T20:05:00-05:00', 'velmar-reglages-2027-01-01-01-05.json'],
  ])('names the file by the UTC time: %s', (_case, at, name) => {
    expect(exportFileName(new Date(at))).toBe(name);
  });

  it('writes the whole configuration, keys in order, through local_export_config', async () => {
    // The shell answers the version as the injected identity gives it.
    const host = installFakeHost((cmd) => {
      if (cmd === 'plugin:app|version') return '1.4.0';
      return cmd === 'local_export_config' ? '/home/u/Téléchargements/x.json' : null;
    }, 'main');
    TestBed.inject(SettingsStore).update({ showHidden: true });
    const exporter = TestBed.inject(SettingsExporter);

    const done = exporter.export();
    expect(exporter.status()).toEqual({ kind: 'working' });
    await done;
    expect(exporter.status()).toEqual({ kind: 'done', path: '/home/u/Téléchargements/x.json' });

    const [call] = host.callsTo('local_export_config');
    const { fileName, contents } = call.args as { fileName: string; contents: string };
    expect(fileName).toMatch(/^velmar-reglages-\d{4}-\d{2}-\d{2}-\d{2}-\d{2}\.json$/);
    const payload = JSON.parse(contents);
    expect(Object.keys(payload)).toEqual([
      'app',
      'format',
      'version',
      'exportedAt',
      'apparence',
      'disposition',
      'reglages',
      'profils',
    ]);
    expect(payload).toMatchObject({ app: 'Velmar', format: 1, version: '1.4.0', profils: [] });
    expect(payload.reglages.showHidden).toBe(true);
    expect(payload.apparence).toMatchObject({ accent: 'velmar', gradient: 'none', themeSurMesure: null });
    expect(['light', 'dark']).toContain(payload.apparence.theme);
    expect(contents).toBe(JSON.stringify(payload, null, 2));
  });

  it('keeps the error text until the next export', async () => {
    let fail = true;
    installFakeHost((cmd) => {
      if (cmd === 'local_export_config' && fail) throw 'Impossible de trouver le dossier Téléchargements';
      return cmd === 'local_export_config' ? '/tmp/x.json' : null;
    });
    const exporter = TestBed.inject(SettingsExporter);
    await exporter.export();
    expect(exporter.status()).toEqual({ kind: 'error', message: 'Impossible de trouver le dossier Téléchargements' });
    fail = false;
    await exporter.export();
    expect(exporter.status().kind).toBe('done');
  });
});
