import { TestBed } from '@angular/core/testing';
import type { Provider, ProviderToken } from '@angular/core';
import { describe, expect, it } from 'vitest';
import { ToastCenter } from './core/toasts/toast-center';
import { TransferQueue } from './explorer/actions/transfer-queue';
import { ClipboardBridge } from './explorer/actions/clipboard-bridge';
import { RemoteTree } from './explorer/tree/remote-tree';
import { GIT_VIEW } from './sessions/git-view';
import { PREVIEW_OPENER } from './sessions/preview-opener';
import { RemoteSession } from './sessions/remote-session';
import { TabSessions } from './sessions/tab-sessions';
import type { TabSession } from './sessions/tab-session';
import { TabHost } from './tab-host';
import { TAB_TOOLS_CHUNK, TabTools } from './tab-tools-loader';
import { GitWatcher } from './tools/git/git-watcher';
import { PreviewDocs } from './tools/preview/preview-docs';
import { RemoteSearch } from './tools/search/remote-search';
import { installFakeHost } from '../testing/fake-host';

/** Hosts for `count` tabs, the explorer side's chunk answered by `chunk` (the real one unless given). */
async function hosts(count: number, chunk?: () => Promise<readonly Provider[]>) {
  installFakeHost((cmd) => (cmd === 'sftp_active_connections' ? [] : null), 'w2');
  if (chunk) TestBed.configureTestingModule({ providers: [{ provide: TAB_TOOLS_CHUNK, useValue: chunk }] });
  const tabs = TestBed.inject(TabSessions);
  const sessions: TabSession[] = [tabs.ensure()];
  while (sessions.length < count) sessions.push(tabs.create());
  const fixtures = sessions.map((session) => {
    const fixture = TestBed.createComponent(TabHost);
    fixture.componentRef.setInput('session', session);
    fixture.detectChanges();
    return fixture;
  });
  await Promise.all(fixtures.map((fixture) => fixture.whenStable()));
  return { sessions, fixtures, tools: TestBed.inject(TabTools), toasts: TestBed.inject(ToastCenter) };
}

describe('the tabs’ explorer-side services', () => {
  it('come with their chunk: each tab gets its own, under the tab’s remote session, gone with the tab', async () => {
    const { sessions, fixtures, tools } = await hosts(2);
    const [first, second] = sessions;
    // What the connect page needs is there from the start; the explorer side's services are not.
    expect(first.service(TransferQueue)).not.toBeNull();
    const later: ProviderToken<unknown>[] = [
      PreviewDocs,
      PREVIEW_OPENER,
      RemoteTree,
      ClipboardBridge,
      RemoteSearch,
      GIT_VIEW,
    ];
    for (const token of later) {
      expect(first.service(token)).toBeNull();
    }

    expect(await tools.load()).toBe(true);
    expect(tools.loaded()).toBe(true);
    const docs = first.service(PreviewDocs)!;
    expect(docs).toBeInstanceOf(PreviewDocs);
    expect(first.service(PREVIEW_OPENER)).toBe(docs);
    expect(first.service(GIT_VIEW)).toBe(first.service(GitWatcher));
    expect(second.service(PreviewDocs)).not.toBe(docs);
    // The services below the host still reach the host's own ones.
    expect(first.service(RemoteSession)).toBe(fixtures[0].componentRef.injector.get(RemoteSession));
    expect(first.service(TransferQueue)).toBe(fixtures[0].componentRef.injector.get(TransferQueue));

    const injector = first.injector()!;
    fixtures[0].destroy();
    expect(first.service(PreviewDocs)).toBeNull();
    expect(() => injector.get(PreviewDocs)).toThrow(/destroyed/);
    expect(second.service(PreviewDocs)).toBeInstanceOf(PreviewDocs);
  });

  it('reach a tab whose host is made after they arrived', async () => {
    const { tools } = await hosts(1);
    await tools.load();
    const late = TestBed.inject(TabSessions).create();
    const fixture = TestBed.createComponent(TabHost);
    fixture.componentRef.setInput('session', late);
    fixture.detectChanges();
    expect(late.service(RemoteTree)).toBeInstanceOf(RemoteTree);
  });

  it('say so when their chunk cannot be had, and the next call fetches it again', async () => {
    let fails = true;
    const real = () => import('./tab-tools').then((m) => m.tabToolProviders);
    const { sessions, tools, toasts } = await hosts(1, () => (fails ? Promise.reject(new Error('no chunk')) : real()));

    expect(await tools.load()).toBe(false);
    expect(tools.loaded()).toBe(false);
    expect(toasts.toasts().map((toast) => [toast.kind, toast.message])).toEqual([
      ['error', 'Cette partie de la fenêtre n’a pas pu être chargée'],
    ]);
    expect(sessions[0].service(PreviewDocs)).toBeNull();

    fails = false;
    expect(await tools.load()).toBe(true);
    expect(sessions[0].service(PreviewDocs)).toBeInstanceOf(PreviewDocs);
  });
});
