import { describe, expect, it } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { numberedTitles, reorderTabs, toneOf } from './tab-order';
import { TabSessions } from './tab-sessions';
import { TABS_KEY, snapshotKey } from './session-snapshot';
import { installFakeHost } from '../../testing/fake-host';

const IDS = ['s1', 's2', 's3', 's4', 's5'];

describe('reorderTabs', () => {
  it.each<[string, [string, string] | null, string, number, string[] | null]>([
    ['a tab to the front', null, 's4', 0, ['s4', 's1', 's2', 's3', 's5']],
    ['a tab to the end', null, 's1', 5, ['s2', 's3', 's4', 's5', 's1']],
    ['a tab onto its own place', null, 's2', 1, null],
    ['a tab just after itself is no move', null, 's2', 2, null],
    ['an index past the end is clamped', null, 's2', 99, ['s1', 's3', 's4', 's5', 's2']],
    ['a pair moves as one, in list order', ['s4', 's2'], 's4', 0, ['s2', 's4', 's1', 's3', 's5']],
    ['a pair to the end', ['s1', 's2'], 's2', 5, ['s3', 's4', 's5', 's1', 's2']],
    ['a single tab past a pair', ['s1', 's2'], 's3', 0, ['s3', 's1', 's2', 's4', 's5']],
    ['an unknown id', null, 's9', 0, null],
  ])('%s', (_case, pair, id, index, expected) => {
    expect(reorderTabs(IDS, pair, id, index)).toEqual(expected);
  });
});

describe('numberedTitles', () => {
  it('numbers repeated titles in tab order and leaves single ones', () => {
    const shown = numberedTitles([
      { id: 's1', title: 'prod' },
      { id: 's2', title: 'Connexion' },
      { id: 's3', title: 'prod' },
    ]);
    expect([...shown.values()]).toEqual(['prod (1)', 'Connexion', 'prod (2)']);
    expect(numberedTitles([{ id: 's3', title: 'prod' }]).get('s3')).toBe('prod');
  });

  it.each([
    ['s1', 1],
    ['s4', 4],
    ['s5', 1],
    ['s10', 2],
    ['x', 1],
  ])('tone of %s is %i', (id, tone) => {
    expect(toneOf(id)).toBe(tone);
  });
});

describe('TabSessions', () => {
  function tabs(): TabSessions {
    installFakeHost();
    return TestBed.inject(TabSessions);
  }

  const snapshot = (id: string) => JSON.stringify({ id, protocol: 'sftp', host: 'h', path: '/' });

  it('restores consecutive tabs only, and removes the snapshots past the first gap, closing their connections', async () => {
    sessionStorage.setItem(snapshotKey('s1'), snapshot('u@h:22#1'));
    sessionStorage.setItem(snapshotKey('s2'), snapshot('u@h:22#2'));
    sessionStorage.setItem(snapshotKey('s4'), snapshot('u@h:22#4'));
    sessionStorage.setItem(snapshotKey('s12'), snapshot('u@h:22#12'));
    sessionStorage.setItem(TABS_KEY, JSON.stringify({ focused: 's2', pair: ['s1', 's4'], showingPair: true }));

    const host = installFakeHost();
    const registry = TestBed.inject(TabSessions);
    registry.restore();
    expect(registry.sessions().map((session) => session.id)).toEqual(['s1', 's2']);
    expect(registry.focused()?.id).toBe('s2');
    expect(registry.pair()).toBeNull();
    expect(sessionStorage.getItem(snapshotKey('s4'))).toBeNull();
    expect(sessionStorage.getItem(snapshotKey('s12'))).toBeNull();
    expect(sessionStorage.getItem(snapshotKey('s2'))).not.toBeNull();

    // The next tab is "s3": nothing stale is left for it (nor for "s4") to re-attach to.
    expect(registry.create().id).toBe('s3');
    await expect
      .poll(() => host.callsTo('sftp_disconnect').map((call) => (call.args as { connectionId: string }).connectionId))
      .toEqual(expect.arrayContaining(['u@h:22#4', 'u@h:22#12']));
    expect(host.callsTo('sftp_disconnect')).toHaveLength(2);
    sessionStorage.clear();
  });

  it('focuses the first tab when the stored tab state is unreadable', () => {
    sessionStorage.setItem(TABS_KEY, '{not json');
    const registry = tabs();
    registry.restore();
    expect(registry.sessions().map((session) => session.id)).toEqual(['s1']);
    expect(registry.focused()?.id).toBe('s1');
    sessionStorage.clear();
  });

  it('closes a tab: never the only one, the focus moving to the last tab', () => {
    const registry = tabs();
    registry.ensure();
    registry.close('s1');
    expect(registry.sessions().length).toBe(1);
    registry.create();
    registry.create();
    registry.focus('s2');
    registry.close('s2');
    expect(registry.sessions().map((session) => session.id)).toEqual(['s1', 's3']);
    expect(registry.focused()?.id).toBe('s3');
    expect(JSON.parse(sessionStorage.getItem(TABS_KEY) ?? 'null')).toEqual({
      focused: 's3',
      pair: null,
      showingPair: false,
    });
    sessionStorage.clear();
  });

  it('refuses to pair sessions that are not settled', () => {
    const registry = tabs();
    registry.ensure();
    registry.create();
    expect(registry.canSplit('s1', 's2')).toBe(false);
    registry.split('s1', 's2');
    expect(registry.pair()).toBeNull();
    sessionStorage.clear();
  });
});
