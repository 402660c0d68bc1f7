import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';
import { installFakeHost } from '../testing/fake-host';
import { SettingsExporter } from './core/settings/settings-exporter';
import type { Profile } from './sessions/profile';
import { DockLayout } from './workbench/dock/dock-service';

const profile: Profile = {
  id: 'deploy@web:22',
  name: 'web',
  host: 'web',
  port: 22,
  user: 'deploy',
  keyPath: null,
  hasSecret: true,
  logo: 'data:image/webp;base64,AAAA',
  scriptEnv: [{ path: '/srv/scripts/backup.sh', vars: [{ name: 'TOKEN', value: 's3cr3t' }] }],
};

describe('the configuration export of a window', () => {
  it('holds the saved profiles as the back end lists them now, variable values emptied, and the dock', async () => {
    const host = installFakeHost((cmd) => {
      if (cmd === 'profiles_list') return [profile];
      if (cmd === 'local_export_config') return '/home/u/Downloads/x.json';
      return null;
    }, 'main');
    const exporter = TestBed.inject(SettingsExporter);
    await exporter.export();
    expect(exporter.status()).toEqual({ kind: 'done', path: '/home/u/Downloads/x.json' });

    const [call] = host.callsTo('local_export_config');
    const contents = (call.args as { contents: string }).contents;
    const payload = JSON.parse(contents);
    expect(payload.profils).toEqual([
      { ...profile, scriptEnv: [{ path: '/srv/scripts/backup.sh', vars: [{ name: 'TOKEN', value: '' }] }] },
    ]);
    expect(contents).not.toContain('s3cr3t');
    expect(payload.disposition).toEqual(JSON.parse(JSON.stringify(TestBed.inject(DockLayout).tree())));
    expect(payload.disposition).not.toBeNull();
  });

  it('fails, writing nothing, when the profiles cannot be read', async () => {
    const host = installFakeHost((cmd) => {
      if (cmd === 'profiles_list') throw 'Ouverture du store impossible : fichier illisible';
      return '/tmp/x.json';
    });
    const exporter = TestBed.inject(SettingsExporter);
    await exporter.export();
    expect(exporter.status()).toEqual({ kind: 'error', message: 'Ouverture du store impossible : fichier illisible' });
    expect(host.callsTo('local_export_config')).toEqual([]);
  });
});
