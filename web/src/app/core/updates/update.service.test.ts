import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { CHECK_INTERVAL_MS, FIRST_CHECK_DELAY_MS, UpdateService, downloadPercent } from './update.service';
import { installFakeHost, removeFakeHost } from '../../../testing/fake-host';
import { ToastCenter } from '../toasts/toast-center';
import { UpdateAnnouncement } from './update-announcement';

const RELEASE = { rid: 1, version: '99.0.0', currentVersion: '1.4.0', date: null, body: '  Corrections.\n' };

interface Script {
  check?: () => unknown;
  install?: (args: Record<string, unknown>) => unknown;
}

function start(label: string, script: Script = {}) {
  const host = installFakeHost((cmd, args) => {
    if (cmd === 'plugin:app|version') return '1.4.0';
    if (cmd === 'plugin:updater|check') return script.check ? script.check() : null;
    if (cmd === 'plugin:updater|download_and_install') return script.install?.(args) ?? null;
    return null;
  }, label);
  const updates = TestBed.inject(UpdateService);
  updates.start();
  const logged = () => host.callsTo('update_log').map((call) => (call.args as { message: string }).message);
  return { host, updates, logged };
}

// The host's side of the call's progress channel: numbered packets, as the bridge delivers them.
function channelOf(args: Record<string, unknown>): (packet: unknown) => void {
  const id = Number(String(args['onEvent']).split(':')[1]);
  let index = 0;
  return (packet) => window.__velmarChannel!(id, index++, packet as never);
}

describe('UpdateService', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    removeFakeHost();
  });

  it('checks silently 5 s after start in the main window, then every 6 hours', async () => {
    const { host, updates, logged } = start('main');
    await vi.advanceTimersByTimeAsync(FIRST_CHECK_DELAY_MS - 1);
    expect(host.callsTo('plugin:updater|check')).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(host.callsTo('plugin:updater|check')).toHaveLength(1);
    // A silent check that finds nothing leaves the status as it was.
    expect(updates.status()).toEqual({ kind: 'idle' });
    await vi.advanceTimersByTimeAsync(CHECK_INTERVAL_MS - 1);
    expect(host.callsTo('plugin:updater|check')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(host.callsTo('plugin:updater|check')).toHaveLength(2);
    expect(logged()[0]).toBe('app démarrée, version 1.4.0');
  });

  it('never checks on its own in another window', async () => {
    const { host } = start('w2', { check: () => RELEASE });
    await vi.advanceTimersByTimeAsync(2 * CHECK_INTERVAL_MS);
    expect(host.callsTo('plugin:updater|check')).toHaveLength(0);
  });

  it('a silent failure keeps "available" on screen; a user check shows the error', async () => {
    let fails = false;
    const { updates, logged } = start('main', {
      check: () => {
        if (fails) throw 'serveur injoignable';
        return RELEASE;
      },
    });
    await vi.advanceTimersByTimeAsync(FIRST_CHECK_DELAY_MS);
    expect(updates.status()).toEqual({ kind: 'available', version: '99.0.0' });
    expect(updates.notes()).toBe('Corrections.');
    expect(updates.updateAvailable()).toBe(true);

    fails = true;
    await vi.advanceTimersByTimeAsync(CHECK_INTERVAL_MS);
    expect(updates.status()).toEqual({ kind: 'available', version: '99.0.0' });
    expect(logged()).toContain('vérification échouée (silencieux=true) : serveur injoignable');

    await updates.checkForUpdates();
    expect(updates.status()).toEqual({ kind: 'error', message: 'Vérification impossible : serveur injoignable' });
  });

  it('a user check that finds nothing says so', async () => {
    const { updates } = start('w3');
    const checking = updates.checkForUpdates();
    expect(updates.status()).toEqual({ kind: 'checking' });
    await checking;
    expect(updates.status()).toEqual({ kind: 'upToDate' });
  });

  it('installs with progress, logs each step in order, then restarts', async () => {
    const seen: unknown[] = [];
    const script: Script = {
      check: () => RELEASE,
      install: (args) => {
        const send = channelOf(args);
        send({ message: { event: 'Started', data: { contentLength: 400 } } });
        send({ message: { event: 'Progress', data: { chunkLength: 100 } } });
        seen.push(downloadPercent(updates.status()));
        send({ message: { event: 'Progress', data: { chunkLength: 300 } } });
        seen.push(downloadPercent(updates.status()));
        send({ message: { event: 'Finished' } });
        seen.push(updates.status().kind);
        send({ end: true });
        return null;
      },
    };
    const { host, updates, logged } = start('w2', script);
    await updates.checkForUpdates();
    await updates.install();
    expect(seen).toEqual([25, 100, 'ready']);
    expect(updates.status()).toEqual({ kind: 'ready' });
    expect(host.callsTo('plugin:updater|download_and_install')[0]!.args).toMatchObject({ rid: 1 });
    expect(host.callsTo('plugin:process|restart')).toHaveLength(1);
    expect(logged().slice(1)).toEqual([
      'mise à jour trouvée : 99.0.0',
      'installation de 99.0.0 : téléchargement démarré',
      'téléchargement démarré, taille=400',
      'téléchargement terminé, vérification et remplacement en cours',
      'remplacement terminé, relance de l’application…',
    ]);
  });

  it('a failed installation says why and does not restart; a check meanwhile does nothing', async () => {
    let release: (() => void) | undefined;
    const { host, updates, logged } = start('w2', {
      check: () => RELEASE,
      install: () =>
        new Promise((_, reject) => {
          release = () => reject('signature invalide : le fichier téléchargé n’est pas celui qui a été signé');
        }),
    });
    await updates.checkForUpdates();
    const installing = updates.install();
    await vi.advanceTimersByTimeAsync(0);
    expect(updates.status().kind).toBe('downloading');
    await updates.checkForUpdates();
    expect(host.callsTo('plugin:updater|check')).toHaveLength(1);
    release!();
    await installing;
    expect(updates.status()).toEqual({
      kind: 'error',
      message: 'Installation impossible : signature invalide : le fichier téléchargé n’est pas celui qui a été signé',
    });
    expect(host.callsTo('plugin:process|restart')).toHaveLength(0);
    expect(logged()).toContain(
      'installation échouée : signature invalide : le fichier téléchargé n’est pas celui qui a été signé',
    );
  });

  it('shows no percentage while the size is unknown', () => {
    expect(downloadPercent({ kind: 'downloading', transferred: 50, total: 0 })).toBeNull();
    expect(downloadPercent({ kind: 'downloading', transferred: 500, total: 400 })).toBe(100);
  });
});

describe('UpdateAnnouncement', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    removeFakeHost();
  });

  it('shows one sticky toast, the first time a release is available, never a second', async () => {
    const { updates } = start('w2', { check: () => RELEASE });
    TestBed.inject(UpdateAnnouncement).start();
    const toasts = TestBed.inject(ToastCenter);
    TestBed.tick();
    expect(toasts.toasts()).toHaveLength(0);

    await updates.checkForUpdates();
    TestBed.tick();
    expect(toasts.toasts()).toHaveLength(1);
    const toast = toasts.toasts()[0]!;
    expect(toast).toMatchObject({
      kind: 'info',
      sticky: true,
      key: 'update',
      title: 'Mise à jour',
      message: 'Velmar 99.0.0 est prête',
      detail: 'Installation signée, redémarre en quelques secondes',
    });
    expect(toast.action?.label).toBe('Installer');

    toasts.dismiss(toast.id);
    await updates.checkForUpdates();
    TestBed.tick();
    expect(toasts.toasts()).toHaveLength(0);
  });
});
