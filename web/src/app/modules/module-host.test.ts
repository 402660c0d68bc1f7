// The host with the real bootstrap: each module runs in a node context standing in for its worker, messages cloned
// both ways and delivered on a later turn, as a worker's are.
import { TestBed } from '@angular/core/testing';
import { signal } from '@angular/core';
import { runInNewContext } from 'node:vm';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ModuleItem } from '../core/commands';
import { ActivityJournal } from '../core/journal/activity-journal';
import { ToastCenter } from '../core/toasts/toast-center';
import { installFakeHost } from '../../testing/fake-host';
import { waitForState } from '../../testing/wait-for-state';
import { DockLayout } from '../workbench/dock/dock-service';
import { PanelRegistry } from '../workbench/panel-registry';
import { FIRST_TAB_TRANSFERS, type FirstTabTransfers, type FollowedTransfer } from '../sessions/first-tab-transfers';
import { MAX_MESSAGES_PER_SECOND, REQUEST_TOO_LARGE } from './module-gate';
import { MODULE_CLOCK, MODULE_WORKERS, ModuleHost, PANEL_OFFERED_KEY, type ModuleWorker } from './module-host';

class VmWorker implements ModuleWorker {
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  terminated = false;
  readonly #listeners: ((event: { data: unknown }) => void)[] = [];

  constructor(source: string) {
    const scope: Record<string, unknown> = {
      postMessage: (data: unknown) => {
        const copy = structuredClone(data);
        setTimeout(() => !this.terminated && this.onmessage?.({ data: copy } as MessageEvent), 0);
      },
      addEventListener: (_type: string, listener: (event: { data: unknown }) => void) => this.#listeners.push(listener),
    };
    scope['self'] = scope;
    try {
      runInNewContext(source, scope);
    } catch (error) {
      setTimeout(() => this.onerror?.({ message: String(error), preventDefault: () => {} } as ErrorEvent), 0);
    }
  }

  postMessage(message: unknown): void {
    const copy = structuredClone(message);
    setTimeout(() => !this.terminated && this.#listeners.forEach((listener) => listener({ data: copy })), 0);
  }

  terminate(): void {
    this.terminated = true;
  }
}

const item = (slug: string, permissions: string[], extra: Partial<ModuleItem> = {}): ModuleItem => ({
  slug,
  id: `test.${slug}`,
  name: `Module ${slug}`,
  version: '1.0.0',
  engine: '^1',
  main: 'main.js',
  description: null,
  author: null,
  permissions,
  enabled: true,
  dir: `/data/modules/${slug}`,
  error: null,
  ...extra,
});

interface Setup {
  host: ModuleHost;
  items: ReturnType<typeof signal<readonly ModuleItem[]>>;
  workers: Map<string, VmWorker>;
  clock: { now: number };
  reads: () => number;
}

function setup(
  code: Record<string, string>,
  answer: (cmd: string, args: Record<string, unknown>) => unknown = () => null,
  providers: unknown[] = [],
): Setup {
  const workers = new Map<string, VmWorker>();
  const clock = { now: 1_000_000 };
  const fake = installFakeHost((cmd, args) => {
    if (cmd === 'module_read_file') {
      const source = code[String(args['slug'])];
      if (source === undefined) throw 'Fichier de module introuvable.';
      return source;
    }
    return answer(cmd, args);
  });
  TestBed.configureTestingModule({
    providers: [
      {
        provide: MODULE_WORKERS,
        useValue: (source: string) => {
          const slug = /\/\* --- module (.*) --- \*\//.exec(source)![1];
          const worker = new VmWorker(source);
          workers.set(slug, worker);
          return worker;
        },
      },
      { provide: MODULE_CLOCK, useValue: () => clock.now },
      ...(providers as []),
    ],
  });
  const items = signal<readonly ModuleItem[]>([]);
  const host = TestBed.inject(ModuleHost);
  host.start(items, () => Promise.resolve());
  return { host, items, workers, clock, reads: () => fake.callsTo('module_read_file').length };
}

/** A module that reports each answer it got through notify, as "label=value" or "label!error". */
const REPORTER = `
function report(label, promise) {
  return promise.then(
    function (value) { return velmar.notify(label + "=" + JSON.stringify(value)); },
    function (error) { return velmar.notify(label + "!" + error.message); });
}
`;

const journalOf = (name: string) =>
  TestBed.inject(ActivityJournal)
    .entries()
    .filter((entry) => entry.target === name)
    .map((entry) => entry.detail)
    .reverse();

afterEach(() => vi.restoreAllMocks());

describe('the module host', () => {
  it('starts enabled modules, runs their commands, and stops them with their commands and views', async () => {
    const s = setup({
      clock: `${REPORTER}
        function activate(context) { velmar.notify("context " + JSON.stringify(context)); }
        velmar.commands.register("tick", "Tic", function () { velmar.ui.render({ sections: [{ text: "tac" }] }); }, { keywords: "horloge" });`,
    });
    s.items.set([
      item('clock', ['ui:command', 'ui:panel']),
      item('broken', ['storage'], { error: 'Manifeste invalide' }),
    ]);
    await waitForState(() => expect(s.host.commands().map((command) => command.id)).toEqual(['module:clock:tick']));
    const command = s.host.commands()[0];
    expect([command.label, command.hint, command.keywords, command.category]).toEqual([
      'Tic',
      'Module clock',
      'horloge',
      'commandes',
    ]);
    await waitForState(() =>
      expect(journalOf('Module clock').slice(0, 2)).toEqual([
        'activé',
        'context {"connected":false,"protocol":"sftp"}',
      ]),
    );
    // A module whose manifest failed is listed, never started, even when switched on.
    expect(s.reads()).toBe(1);

    command.run();
    await waitForState(() => expect(s.host.panelViews().map((view) => view.title)).toEqual(['Module clock']));

    s.items.set([item('clock', ['ui:command', 'ui:panel'], { enabled: false })]);
    await waitForState(() => expect(s.workers.get('clock')!.terminated).toBe(true));
    expect(s.host.commands()).toEqual([]);
    expect(s.host.panelViews()).toEqual([]);
    expect(journalOf('Module clock').at(-1)).toBe('désactivé');
  });

  it('answers by id as the work ends, refuses what the manifest lacks, and keeps storage per module', async () => {
    const answers: ((value: unknown) => void)[] = [];
    const s = setup(
      {
        a: `${REPORTER}
          report("slow", velmar.fs.local.list("/slow"));
          report("fast", velmar.fs.local.list("/fast"));
          report("mkdir", velmar.fs.remote.mkdir("/x"));
          report("set", velmar.storage.set("__proto__", { polluted: true }).then(function () { return velmar.storage.keys(); }));
          report("bad", velmar.ui.render({ nothing: 1 }));
          report("big", velmar.storage.set("k", "x".repeat(600 * 1024)));`,
        b: `${REPORTER}
          report("other", velmar.storage.get("__proto__"));`,
      },
      (cmd, args) =>
        cmd === 'local_list_dir'
          ? new Promise((resolve) =>
              answers.push(() => resolve([{ name: String(args['path']), is_dir: false, size: 1 }])),
            )
          : null,
    );
    s.items.set([item('a', ['local:read', 'remote:read', 'storage', 'ui:panel']), item('b', ['storage'])]);
    await waitForState(() => expect(answers.length).toBe(2));
    answers[1](null);
    await waitForState(() => expect(journalOf('Module a')).toContain('fast=[{"name":"/fast","isDir":false,"size":1}]'));
    expect(journalOf('Module a').some((line) => line?.startsWith('slow'))).toBe(false);
    answers[0](null);
    await waitForState(() => expect(journalOf('Module a')).toContain('slow=[{"name":"/slow","isDir":false,"size":1}]'));
    const lines = journalOf('Module a');
    expect(lines).toContain('mkdir!Permission refusée : remote:write');
    expect(lines).toContain('set=["__proto__"]');
    expect(lines).toContain('bad!ui.render attend { sections: [...] }.');
    expect(lines).toContain('big!Stockage du module plein (max 512 Kio).');
    await waitForState(() => expect(journalOf('Module b')).toEqual(['activé', 'other=null']));
    expect(({} as Record<string, unknown>)['polluted']).toBeUndefined();
  });

  it('keeps notices of the first 3 s in the journal, shows errors always, and opens the panel at the first render once', async () => {
    const s = setup({
      n: `velmar.notify("early"); velmar.notify("broken", "error");
          velmar.commands.register("later", "Plus tard", function () { velmar.notify("late"); });
          velmar.commands.register("draw", "Dessiner", function () { velmar.ui.render({ sections: [] }, "Vue").then(function () { velmar.notify("drawn"); }); });`,
    });
    const toasts = TestBed.inject(ToastCenter);
    const info = vi.spyOn(toasts, 'info');
    const error = vi.spyOn(toasts, 'error');
    const open = vi.spyOn(TestBed.inject(DockLayout), 'openPanel');
    s.items.set([item('n', ['ui:command', 'ui:panel'])]);
    await waitForState(() => expect(s.host.commands().length).toBe(2));
    expect(journalOf('Module n')).toEqual(['activé', 'early', 'broken']);
    expect(info).not.toHaveBeenCalled();
    expect(error).toHaveBeenCalledWith('broken', { detail: 'Module n', key: 'module:n' });

    s.clock.now += 3000;
    s.host.commands()[0].run();
    await waitForState(() => expect(info).toHaveBeenCalledWith('late', { detail: 'Module n', key: 'module:n' }));

    s.host.commands()[1].run();
    await waitForState(() => expect(s.host.panelViews().map((view) => view.title)).toEqual(['Vue']));
    s.host.commands()[1].run();
    await waitForState(() => expect(journalOf('Module n').filter((line) => line === 'drawn').length).toBe(2));
    expect(open).toHaveBeenCalledTimes(1);
    expect(localStorage.getItem(PANEL_OFFERED_KEY)).toBe('1');
  });

  it('ends a module that floods it, reports one that throws at load, and refuses oversized params', async () => {
    const s = setup({
      flood: `for (var i = 0; i < ${MAX_MESSAGES_PER_SECOND + 5}; i++) self.postMessage({ kind: "noise", id: i });`,
      crash: `${REPORTER} report("huge", velmar.notify("x".repeat(${4 * 1024 * 1024}))); throw new Error("au chargement");`,
    });
    s.items.set([item('flood', []), item('crash', [])]);
    await waitForState(() => expect(s.workers.get('flood')?.terminated).toBe(true));
    expect(journalOf('Module flood').at(-1)).toBe('arrêté : trop de messages');
    expect(s.host.runningSlugs()).toEqual(['crash']);
    await waitForState(() => expect(journalOf('Module crash')).toContain('Error: au chargement'));
    await waitForState(() => expect(journalOf('Module crash')).toContain(`huge!${REQUEST_TOO_LARGE}`));
    // A module that threw keeps its worker until it is switched off.
    expect(s.workers.get('crash')!.terminated).toBe(false);
  });
  it('sends events only to modules holding "events", refuses what is undeclared, and survives a throwing activate', async () => {
    const s = setup({
      listener: `${REPORTER}
        report("on", velmar.events.on("panel-visibility", function (payload) { velmar.notify("visible " + payload.visible); }));`,
      deaf: `${REPORTER}
        report("on", velmar.events.on("panel-visibility", function () { velmar.notify("heard"); }));
        report("register", velmar.commands.register("x", "X", function () { velmar.notify("ran"); }));
        function activate() { throw new Error("boum"); }`,
    });
    const error = vi.spyOn(TestBed.inject(ToastCenter), 'error');
    s.items.set([item('listener', ['events']), item('deaf', [])]);
    await waitForState(() => expect(journalOf('Module listener')).toContain('on=null'));
    await waitForState(() => expect(journalOf('Module deaf')).toContain('register!Permission refusée : ui:command'));
    expect(journalOf('Module deaf')).toContain('on!Permission refusée : events');
    expect(error).toHaveBeenCalledWith("Erreur d'activation : boum", { detail: 'Module deaf', key: 'module:deaf' });

    TestBed.inject(PanelRegistry).register([
      { id: 'modules', icon: 'layout-grid', home: 'right', load: () => Promise.resolve(Object) },
    ]);
    TestBed.inject(DockLayout).openPanel('modules');
    await waitForState(() => {
      TestBed.tick();
      expect(journalOf('Module listener')).toContain('visible true');
    });
    expect(journalOf('Module deaf')).not.toContain('heard');
    expect(s.host.commands()).toEqual([]);
    expect(s.host.runningSlugs()).toEqual(['listener', 'deaf']);
  });

  it('announces "transfer-done" to modules holding "events", once per transfer of the first tab that ends well', async () => {
    const feed = signal<FirstTabTransfers>({ session: null, transfers: null });
    const s = setup(
      {
        heard: `${REPORTER}
          report("on", velmar.events.on("transfer-done", function (payload) { velmar.notify("done " + JSON.stringify(payload)); }));`,
        deaf: `${REPORTER}
          velmar.commands.register("x", "X", function () {});
          self.addEventListener("message", function (event) {
            if (event.data && event.data.kind === "invoke") velmar.notify("invoked " + event.data.target);
          });`,
      },
      () => null,
      [{ provide: FIRST_TAB_TRANSFERS, useValue: feed }],
    );
    const transfer = (id: string, status: string, extra: Partial<FollowedTransfer> = {}): FollowedTransfer => ({
      id,
      name: `${id}.bin`,
      direction: 'upload',
      status,
      remotePath: `/srv/${id}.bin`,
      localPath: `/home/u/${id}.bin`,
      total: 4096,
      transferred: 4096,
      ...extra,
    });
    const look = (session: string | null, ...transfers: FollowedTransfer[]) => {
      feed.set({ session, transfers });
      TestBed.tick();
    };
    const heard = () => journalOf('Module heard').filter((line) => line?.startsWith('done '));

    // Done before the tab was first seen: not news.
    look('s1', transfer('old', 'done'));
    s.items.set([item('heard', ['events']), item('deaf', ['ui:command'])]);
    await waitForState(() => expect(journalOf('Module heard')).toContain('on=null'));
    await waitForState(() => expect(s.host.commands().length).toBe(1));

    // Newest first, as the queue keeps them: two that end together come oldest first. Failed, cancelled,
    // interrupted or running ones are not announced.
    look(
      's1',
      transfer('tiny', 'done', { direction: 'download', total: 0, transferred: 12 }),
      transfer('a', 'done', { direction: 'remote' }),
      transfer('broken', 'error'),
      transfer('stopped', 'cancelled'),
      transfer('cut', 'interrupted'),
      transfer('going', 'active'),
      transfer('old', 'done'),
    );
    await waitForState(() =>
      expect(heard()).toEqual([
        'done {"name":"a.bin","direction":"remote","remotePath":"/srv/a.bin","localPath":"/home/u/a.bin","size":4096}',
        'done {"name":"tiny.bin","direction":"download","remotePath":"/srv/tiny.bin","localPath":"/home/u/tiny.bin","size":12}',
      ]),
    );

    // The list changing again (a check ending, the list cleared and refilled) announces nothing twice; a transfer
    // that failed and then went through on a resume is announced when it is done.
    look('s1', transfer('broken', 'done'), transfer('tiny', 'done', { direction: 'download', total: 12, transferred: 12 }));
    await waitForState(() => expect(heard().length).toBe(3));
    expect(heard()[2]).toContain('"name":"broken.bin"');

    // Another tab becoming the first one brings what it already finished as old news.
    look('s2', transfer('elsewhere', 'done'));
    look('s2', transfer('next', 'done'), transfer('elsewhere', 'done'));
    await waitForState(() => expect(heard().length).toBe(4));
    expect(heard()[3]).toContain('"name":"next.bin"');
    expect(journalOf('Module heard').join('\n')).not.toContain('elsewhere');
    expect(journalOf('Module deaf').filter((line) => line?.startsWith('invoked'))).toEqual([]);
  });
});
