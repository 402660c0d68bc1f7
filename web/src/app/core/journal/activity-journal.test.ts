import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { Injector } from '@angular/core';
import { ActivityJournal, JOURNAL_CAP, SessionJournal } from './activity-journal';
import { TAB_SESSION_ID } from '../session-scope';
import { setWindowLabel } from '../../../testing/fake-host';

describe('ActivityJournal', () => {
  beforeEach(() => vi.useFakeTimers({ now: new Date('2026-03-07T10:00:00Z') }));
  afterEach(() => vi.useRealTimers());

  it('keeps the newest 500 entries, newest first', () => {
    const journal = TestBed.inject(ActivityJournal);
    for (let i = 1; i <= JOURNAL_CAP + 1; i++) journal.log('upload', 'remote', `/f${i}`);
    expect(journal.entries()).toHaveLength(JOURNAL_CAP);
    expect(journal.entries()[0].target).toBe('/f501');
    expect(journal.entries().at(-1)!.target).toBe('/f2');
  });

  it('writes once, 300 ms after the last of a burst', () => {
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    const journal = TestBed.inject(ActivityJournal);
    for (let i = 0; i < 100; i++) {
      if (i > 0) vi.advanceTimersByTime(2);
      journal.log('mkdir', 'local', `/d${i}`);
    }
    vi.advanceTimersByTime(299);
    expect(setItem).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(setItem).toHaveBeenCalledTimes(1);
    expect(JSON.parse(localStorage.getItem('velmar:journal')!)).toHaveLength(100);
  });

  it('sums up what a session did since a time', () => {
    const journal = TestBed.inject(ActivityJournal);
    journal.log('upload', 'remote', '/old', null, true, 's1');
    vi.advanceTimersByTime(1000);
    const start = Date.now();
    journal.log('connect', 'remote', 'sftp:a@h', null, true, 's1');
    journal.log('upload', 'remote', '/a', null, true, 's1');
    journal.log('remove', 'remote', '/b', null, true, 's1');
    journal.log('remove', 'remote', '/undone', null, true, 's1');
    journal.markUndone('remove', ['/undone']);
    journal.log('remove', 'remote', '/purge', null, true, 's1', true);
    journal.log('upload', 'remote', '/failed', 'refusé', false, 's1');
    journal.log('upload', 'remote', '/other-tab', null, true, 's2');
    journal.log('upload', 'remote', '/c', null, true, 's1');
    journal.log('error', 'remote', '/e', 'boom', true, 's1');

    expect(journal.since(start, 's1')).toEqual([
      { kind: 'upload', count: 2, sample: '/c' },
      { kind: 'remove', count: 1, sample: '/b' },
    ]);
    expect(journal.since(start)[0]).toEqual({ kind: 'upload', count: 3, sample: '/c' });
    // Error entries are failures whatever the caller passed.
    expect(journal.entries()[0].ok).toBe(false);
  });

  it('marks only the newest matching entry undone for each target', () => {
    const journal = TestBed.inject(ActivityJournal);
    journal.log('remove', 'remote', '/a');
    journal.log('remove', 'remote', '/a');
    journal.log('rename', 'remote', '/a');
    journal.markUndone('remove', ['/a', '/a']);
    expect(journal.entries().map((entry) => [entry.kind, entry.undone ?? false])).toEqual([
      ['rename', false],
      ['remove', true],
      ['remove', false],
    ]);
  });

  it('reads its own window’s list back renumbered, and a bad one as empty', () => {
    localStorage.setItem(
      'velmar:journal::w2',
      JSON.stringify([
        {
          id: 40,
          at: 5,
          kind: 'upload',
          scope: 'remote',
          target: '/x',
          detail: null,
          ok: true,
          session: 's1',
          auto: false,
        },
        { nonsense: true },
        { id: 41, at: 4, kind: 'edit', scope: 'local', target: '/y', ok: true, undone: true },
      ]),
    );
    localStorage.setItem('velmar:journal', '{broken');
    setWindowLabel('w2');
    const journal = TestBed.inject(ActivityJournal);
    expect(journal.entries()).toEqual([
      {
        id: 1,
        at: 5,
        kind: 'upload',
        scope: 'remote',
        target: '/x',
        detail: null,
        ok: true,
        session: 's1',
        auto: false,
      },
      {
        id: 2,
        at: 4,
        kind: 'edit',
        scope: 'local',
        target: '/y',
        detail: null,
        ok: true,
        session: null,
        auto: false,
        undone: true,
      },
    ]);
    journal.log('mkdir', 'local', '/z');
    expect(journal.entries()[0].id).toBe(3);

    TestBed.resetTestingModule();
    setWindowLabel('main');
    expect(TestBed.inject(ActivityJournal).entries()).toEqual([]);
  });

  it('writes one tab-separated line per entry', () => {
    const journal = TestBed.inject(ActivityJournal);
    journal.log('upload', 'remote', '/a.txt');
    vi.advanceTimersByTime(1500);
    journal.log('error', 'local', '/b', 'Permission denied');
    expect(journal.asText()).toBe(
      '2026-03-07T10:00:01.500Z\terror\tlocal\téchec\t/b · Permission denied\n' +
        '2026-03-07T10:00:00.000Z\tupload\tremote\tok\t/a.txt',
    );
  });

  it('stamps entries with the tab session of the caller', () => {
    const injector = Injector.create({
      providers: [SessionJournal, { provide: TAB_SESSION_ID, useValue: 's2' }],
      parent: TestBed.inject(Injector),
    });
    injector.get(SessionJournal).log('download', 'remote', '/r');
    TestBed.inject(SessionJournal).log('download', 'remote', '/root');
    expect(
      TestBed.inject(ActivityJournal)
        .entries()
        .map((entry) => entry.session),
    ).toEqual([null, 's2']);
  });
});
