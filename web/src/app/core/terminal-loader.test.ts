import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';
import { TerminalLoader } from './terminal-loader';
import { ToastCenter } from './toasts/toast-center';
import { installFakeHost } from '../../testing/fake-host';

const sheets = () => [...document.head.querySelectorAll<HTMLLinkElement>('link[rel="stylesheet"]')];

/** Waits until the loader has put its sheet in the page. */
async function sheetAsked(): Promise<HTMLLinkElement> {
  await expect.poll(() => sheets().length).toBe(1);
  return sheets()[0];
}

describe('TerminalLoader', () => {
  it('fetches the emulator with its own style sheet once, and hands them over once the sheet applies', async () => {
    installFakeHost();
    const loader = TestBed.inject(TerminalLoader);
    let parts: unknown = 'pending';
    const first = loader.load().then((loaded) => (parts = loaded));
    const link = await sheetAsked();
    expect(link.getAttribute('href')).toBe('xterm.css');
    expect(parts).toBe('pending');

    link.dispatchEvent(new Event('load'));
    await first;
    expect(parts).toEqual({ Terminal: expect.any(Function), FitAddon: expect.any(Function) });
    expect(await loader.load()).not.toBeNull();
    expect(sheets()).toHaveLength(1);
    link.remove();
  });

  it('says so when the sheet cannot be had, and the next terminal asks for it again', async () => {
    installFakeHost();
    const loader = TestBed.inject(TerminalLoader);
    const failed = loader.load();
    (await sheetAsked()).dispatchEvent(new Event('error'));
    expect(await failed).toBeNull();
    expect(sheets()).toHaveLength(0);
    expect(
      TestBed.inject(ToastCenter)
        .toasts()
        .map((toast) => [toast.kind, toast.message]),
    ).toEqual([['error', 'Cette partie de la fenêtre n’a pas pu être chargée']]);

    const again = loader.load();
    const link = await sheetAsked();
    link.dispatchEvent(new Event('load'));
    expect(await again).not.toBeNull();
    link.remove();
  });
});
