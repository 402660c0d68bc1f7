import { Injector } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { TAB_SESSION_ID } from '../../core/session-scope';
import type { Protocol } from '../../sessions/connect-request';
import { RemoteSession } from '../../sessions/remote-session';
import { TabSession } from '../../sessions/tab-session';
import { installFakeHost } from '../../../testing/fake-host';
import { DockLayout } from '../../workbench/dock/dock-service';
import { SEARCH_SEEDER, type SearchSeeder } from '../../sessions/search-seeder';
import { PanelRegistry } from '../../workbench/panel-registry';
import { TerminalIntegration } from '../terminal/terminal-integration';
import { ServerFolderMenu } from './server-folder-menu';

const seeds: [string | undefined, string | null | undefined][] = [];
const seeder: SearchSeeder = { seed: (query, scope) => void seeds.push([query, scope]) };

async function sessionOn(protocol: Protocol) {
  installFakeHost((cmd) => {
    if (cmd === 'sftp_connect') return 'u@h:22#1';
    if (cmd === 'ftp_connect') return 'ftp://u@h:21#1';
    if (cmd.endsWith('_list_dir')) return [];
    return null;
  });
  TestBed.configureTestingModule({
    providers: [
      RemoteSession,
      TerminalIntegration,
      { provide: TAB_SESSION_ID, useValue: 's1' },
      { provide: SEARCH_SEEDER, useValue: seeder },
    ],
  });
  const remote = TestBed.inject(RemoteSession);
  await remote.connect({ host: 'h', port: protocol === 'sftp' ? 22 : 21, user: 'u', password: 'pw', protocol });
  const tab = new TabSession('s1');
  tab.attach(remote, TestBed.inject(Injector));
  return tab;
}

afterEach(() => sessionStorage.clear());

describe('the folder actions', () => {
  it('"Ouvrir le terminal ici" opens the terminal panel and sends the tab\'s shell to the folder', async () => {
    const tab = await sessionOn('sftp');
    const openPanel = vi.spyOn(TestBed.inject(DockLayout), 'openPanel').mockImplementation(() => {});
    const [first] = TestBed.inject(ServerFolderMenu).folderActions(tab, "/srv/l'app");
    expect(first?.label).toBe('Ouvrir le terminal ici');
    first?.action?.();
    expect(openPanel).toHaveBeenCalledWith('terminal');
    expect(tab.service(TerminalIntegration)?.jump()?.path).toBe("/srv/l'app");
  });

  it('offers no terminal on a connection without a shell', async () => {
    const tab = await sessionOn('ftp');
    const labels = TestBed.inject(ServerFolderMenu)
      .folderActions(tab, '/srv')
      .map((item) => item.label);
    expect(labels).not.toContain('Ouvrir le terminal ici');
  });
});

describe('the deep search of a folder', () => {
  it('"Rechercher en profondeur…" seeds the tab\'s search with the folder and opens its panel, where one is drawn', async () => {
    const tab = await sessionOn('ftp');
    const menu = TestBed.inject(ServerFolderMenu);
    const label = 'Rechercher en profondeur…';
    expect(menu.folderActions(tab, '/srv').map((item) => item.label)).not.toContain(label);

    TestBed.inject(PanelRegistry).register([{ id: 'search', icon: 'search', home: 'right', load: async () => Object }]);
    const openPanel = vi.spyOn(TestBed.inject(DockLayout), 'openPanel').mockImplementation(() => {});
    const deep = menu.folderActions(tab, "/srv/l'app").find((item) => item.label === label);
    seeds.length = 0;
    deep?.action?.();
    expect(seeds).toEqual([['', "/srv/l'app"]]);
    expect(openPanel).toHaveBeenCalledWith('search');
  });
});
