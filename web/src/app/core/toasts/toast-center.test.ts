import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { ToastCenter } from './toast-center';
import { SystemNotifier } from './system-notifier';
import { SettingsStore } from '../settings/settings-store';
import { installFakeHost } from '../../../testing/fake-host';

describe('ToastCenter', () => {
  let center: ToastCenter;
  const messages = () => center.toasts().map((toast) => toast.message);

  beforeEach(() => {
    vi.useFakeTimers();
    center = TestBed.inject(ToastCenter);
  });
  afterEach(() => vi.useRealTimers());

  it.each([
    ['success', 3500],
    ['info', 4500],
    ['error', 9000],
  ] as const)('a %s toast leaves after %d ms', (kind, life) => {
    center[kind]('message');
    expect(center.toasts()[0]).toMatchObject({ kind, life, sticky: false });
    vi.advanceTimersByTime(life - 1);
    expect(messages()).toEqual(['message']);
    vi.advanceTimersByTime(1);
    expect(messages()).toEqual([]);
  });

  it('takes a text option as the detail, and keeps sticky toasts until dismissed', () => {
    const id = center.error('échec', 'Permission denied');
    center.info('collant', { sticky: true, life: 100 });
    expect(center.toasts()[0].detail).toBe('Permission denied');
    expect(center.toasts()[1]).toMatchObject({ sticky: true, life: 0 });
    vi.advanceTimersByTime(60_000);
    expect(messages()).toEqual(['collant']);
    center.dismiss(id);
    center.dismissKey('absent');
    expect(messages()).toEqual(['collant']);
  });

  it('shows four at most: the oldest goes, sticky or not, and its timer never fires', () => {
    center.info('un', { sticky: true });
    center.success('deux');
    vi.advanceTimersByTime(1000);
    center.success('trois');
    center.success('quatre');
    center.success('cinq');
    expect(messages()).toEqual(['deux', 'trois', 'quatre', 'cinq']);
    center.success('six');
    expect(messages()).toEqual(['trois', 'quatre', 'cinq', 'six']);
    // "deux" would have left at 3,500 ms; a new toast with its id could only be dropped by a stale timer.
    vi.advanceTimersByTime(2500);
    expect(messages()).toEqual(['trois', 'quatre', 'cinq', 'six']);
  });

  it('replaces a toast with the same key and puts it at the newest place', () => {
    center.error('ancien', { key: 'k' });
    center.info('autre');
    center.error('nouveau', { key: 'k' });
    expect(messages()).toEqual(['autre', 'nouveau']);
    // The replaced toast's countdown is gone with it.
    vi.advanceTimersByTime(4500);
    expect(messages()).toEqual(['nouveau']);
  });

  it('changes a progress line in place without restarting anything', () => {
    const run = vi.fn();
    center.progress('batch', '1 sur 20', { label: 'Arrêter', run });
    const [first] = center.toasts();
    expect(first).toMatchObject({ kind: 'info', sticky: true, key: 'batch' });
    center.info('autre');
    center.progress('batch', '2 sur 20');
    expect(center.toasts()[0]).toEqual({ ...first, message: '2 sur 20' });
  });

  it('holds every countdown while the pointer rests on the toasts', () => {
    center.info('info');
    vi.advanceTimersByTime(1000);
    center.holdAll();
    vi.advanceTimersByTime(10_000);
    expect(messages()).toEqual(['info']);
    center.releaseAll();
    vi.advanceTimersByTime(3499);
    expect(messages()).toEqual(['info']);
    vi.advanceTimersByTime(1);
    expect(messages()).toEqual([]);
  });

  it('shows a name holding a bidirectional control escaped, in every text of a toast', () => {
    const name = 'facture\u202Egpj.exe';
    center.error(`Échec de l’envoi de « ${name} »`, { title: name, detail: `/srv/${name}` });
    center.progress('send', `Envoi de ${name}`);
    center.progress('send', `Envoi de ${name} (2)`);
    expect(center.toasts()[0]).toMatchObject({
      message: 'Échec de l’envoi de « facture<U+202E>gpj.exe »',
      title: 'facture<U+202E>gpj.exe',
      detail: '/srv/facture<U+202E>gpj.exe',
    });
    expect(messages()[1]).toBe('Envoi de facture<U+202E>gpj.exe (2)');
    expect(JSON.stringify(center.toasts())).not.toContain('\u202E');
  });

  it('lets a toast that arrives during a hold wait with the others', () => {
    center.holdAll();
    center.success('arrivé pendant');
    vi.advanceTimersByTime(10_000);
    center.releaseAll();
    vi.advanceTimersByTime(3499);
    expect(messages()).toEqual(['arrivé pendant']);
    vi.advanceTimersByTime(1);
    expect(messages()).toEqual([]);
  });
});

describe('SystemNotifier', () => {
  function setUp({ focused, granted = true }: { focused: boolean; granted?: boolean }) {
    vi.spyOn(document, 'hasFocus').mockReturnValue(focused);
    const host = installFakeHost((cmd) => {
      if (cmd === 'plugin:notification|is_permission_granted') return granted;
      if (cmd === 'plugin:notification|request_permission') return granted ? 'granted' : 'denied';
      return null;
    });
    return { host, notifier: TestBed.inject(SystemNotifier) };
  }

  it('notifies while the window is in the background', async () => {
    const { host, notifier } = setUp({ focused: false });
    await notifier.send('Tornel', 'La tâche a échoué');
    expect(host.callsTo('plugin:notification|notify')).toEqual([
      { cmd: 'plugin:notification|notify', args: { title: 'Tornel', body: 'La tâche a échoué' } },
    ]);
  });

  it('shows a name holding a bidirectional control escaped in a notification', async () => {
    const { host, notifier } = setUp({ focused: false });
    await notifier.send('Transfert terminé', 'facture\u202Egpj.exe');
    expect(host.callsTo('plugin:notification|notify')).toEqual([
      { cmd: 'plugin:notification|notify', args: { title: 'Transfert terminé', body: 'facture<U+202E>gpj.exe' } },
    ]);
  });

  it('stays silent with the window focused, or with notifications off', async () => {
    const { host, notifier } = setUp({ focused: true });
    await notifier.send('Tornel', 'corps');
    vi.mocked(document.hasFocus).mockReturnValue(false);
    TestBed.inject(SettingsStore).update({ notifications: false });
    await notifier.send('Tornel', 'corps');
    expect(host.callsTo('plugin:notification|notify')).toEqual([]);
  });

  it('asks for permission once and stays silent after a refusal', async () => {
    const { host, notifier } = setUp({ focused: false, granted: false });
    await notifier.send('un', 'corps');
    await notifier.send('deux', 'corps');
    expect(host.callsTo('plugin:notification|request_permission')).toHaveLength(1);
    expect(host.callsTo('plugin:notification|notify')).toEqual([]);
  });
});
