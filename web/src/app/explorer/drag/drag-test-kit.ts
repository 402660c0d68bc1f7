// Shared by the drag tests: connected tabs with a clipboard that records, and a stack of elements under each point.
import { Injector } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { vi } from 'vitest';
import { TAB_SESSION_ID } from '../../core/session-scope';
import type { Protocol } from '../../sessions/connect-request';
import { RemoteSession } from '../../sessions/remote-session';
import type { TabSession } from '../../sessions/tab-session';
import { TabSessions } from '../../sessions/tab-sessions';
import { installFakeHost, type FakeHost } from '../../../testing/fake-host';
import { ClipboardBridge } from '../actions/clipboard-bridge';
import { RemoteTree } from '../tree/remote-tree';

export interface RecordingClipboard {
  readonly receiveDrop: ReturnType<typeof vi.fn>;
  readonly dropOnDisk: ReturnType<typeof vi.fn>;
}

export interface OpenTab {
  readonly tab: TabSession;
  readonly remote: RemoteSession;
  readonly clipboard: RecordingClipboard;
}

/** A host whose connections open on any server and whose folders all list empty. */
export function emptyHost(): FakeHost {
  let count = 0;
  return installFakeHost((cmd) => {
    if (cmd === 'sftp_connect') return `u@h${++count}:22#${count}`;
    if (cmd === 'ftp_connect') return `ftp://u@h${++count}:21#${count}`;
    if (cmd.endsWith('_list_dir') || cmd === 'sftp_active_connections') return [];
    return null;
  });
}

/** A new tab, focused, connected and showing `anchor`. */
export async function openTab(
  host: string,
  anchor: string,
  options: { protocol?: Protocol; protection?: string } = {},
): Promise<OpenTab> {
  const tab = TestBed.inject(TabSessions).create();
  const clipboard = {
    receiveDrop: vi.fn(async () => 1),
    dropOnDisk: vi.fn(async () => 2),
    // What a pane of the tab reads as it draws.
    cutNames: () => new Set<string>(),
    cutNamesLocal: () => new Set<string>(),
    clear: () => {},
  };
  const injector = Injector.create({
    providers: [
      RemoteSession,
      RemoteTree,
      { provide: ClipboardBridge, useValue: clipboard },
      { provide: TAB_SESSION_ID, useValue: tab.id },
    ],
    parent: TestBed.inject(Injector),
  });
  const remote = injector.get(RemoteSession);
  tab.attach(remote, injector);
  await remote.connect({
    host,
    port: 22,
    user: 'u',
    password: 'pw',
    anchor,
    protocol: options.protocol ?? 'sftp',
    protection: options.protection ?? null,
  });
  return { tab, remote, clipboard };
}

/** Makes `document.elementsFromPoint` answer from `stackAt`; the function returned puts things back. */
export function stackElements(stackAt: (x: number, y: number) => Element[]): () => void {
  Object.defineProperty(document, 'elementsFromPoint', { value: stackAt, configurable: true, writable: true });
  return () => {
    delete (document as { elementsFromPoint?: unknown }).elementsFromPoint;
  };
}

/** Parses markup into the body; the elements are found again by their `id`. */
export function mount(html: string): (id: string) => HTMLElement {
  const holder = document.createElement('div');
  holder.innerHTML = html;
  document.body.append(holder);
  return (id) => holder.querySelector<HTMLElement>(`#${id}`)!;
}

/** An element and every ancestor up to the body, as the browser stacks them. */
export function chain(element: Element): Element[] {
  const found: Element[] = [];
  for (let at: Element | null = element; at && at !== document.body; at = at.parentElement) found.push(at);
  return found;
}
