import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { installFakeHost } from '../../testing/fake-host';
import { TaskDialog, type TaskResult } from './task-dialog';
import { addTornelTexts } from './tornel-texts';

const ROOT = '/srv/scripts';
const SCRIPT = { path: `${ROOT}/db/backup.sh`, name: 'backup.sh', folder: 'db' };

function open(inputs: Record<string, unknown> = {}) {
  // The Tornel page adds its texts before it opens the dialog.
  TestBed.runInInjectionContext(addTornelTexts);
  const fixture = TestBed.createComponent(TaskDialog);
  fixture.componentRef.setInput('script', SCRIPT);
  fixture.componentRef.setInput('root', ROOT);
  for (const [name, value] of Object.entries(inputs)) fixture.componentRef.setInput(name, value);
  const saved: TaskResult[] = [];
  fixture.componentInstance.save.subscribe((result) => saved.push(result));
  fixture.detectChanges();
  const root = fixture.nativeElement as HTMLElement;
  const one = <T extends HTMLElement = HTMLElement>(selector: string) => root.querySelector<T>(selector)!;
  const type = (selector: string, value: string) => {
    const input = one<HTMLInputElement>(selector);
    input.value = value;
    input.dispatchEvent(new Event('input', { bubbles: true }));
    fixture.detectChanges();
  };
  const save = () => {
    one('[data-testid="task-save"] button').click();
    fixture.detectChanges();
  };
  return { fixture, root, one, type, save, saved };
}

beforeEach(() => {
  installFakeHost();
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2026, 11, 10, 9, 30));
});

afterEach(() => vi.useRealTimers());

describe('TaskDialog', () => {
  it('opens on the daily default with its words and the line it will add', () => {
    const dialog = open();
    expect(dialog.one('[data-testid="task-status"]').textContent).toContain('chaque jour à 03:00');
    expect(dialog.one('[data-testid="task-line"]').textContent).toBe(`0 3 * * * ${SCRIPT.path}`);
    expect(dialog.one('[data-testid="task-save"]').textContent).toContain('Planifier');
    dialog.save();
    expect(dialog.saved).toEqual([
      { expression: '0 3 * * *', path: SCRIPT.path, args: '', once: null, vars: [], schedule: true },
    ]);
  });

  it('refuses a second variable of the same name and a location outside the root', () => {
    const dialog = open({ vars: [{ name: 'TOKEN', value: 'a' }] });
    dialog.one('[data-testid="task-var-add"]').click();
    dialog.fixture.detectChanges();
    dialog.type('[data-testid="task-var"]:nth-of-type(2) [data-testid="task-var-name"]', 'TOKEN');
    expect(dialog.one('[data-testid="task-var-error"]').textContent).toContain('Ce nom est déjà posé plus haut.');
    expect(dialog.one<HTMLButtonElement>('[data-testid="task-save"] button').disabled).toBe(true);
    dialog.save();
    expect(dialog.saved).toEqual([]);

    const moved = open();
    moved.type('[data-testid="task-path"] input', '/srv/scripts/../x.sh');
    expect(moved.one('[data-testid="task-path-error"]').textContent).toContain('Pas de « .. »');
    moved.type('[data-testid="task-path"] input', '/tmp/x.sh');
    expect(moved.one('[data-testid="task-path-error"]').textContent).toContain(ROOT);
    moved.type('[data-testid="task-path"] input', `${ROOT}/new.sh`);
    expect(moved.one('[data-testid="task-save"]').textContent).toContain('Déplacer et planifier');
  });

  it('schedules once on the server clock, with the chosen time in the result', () => {
    const dialog = open({ serverOffset: 0 });
    dialog.one('[data-testid="task-mode-once"]').click();
    dialog.fixture.detectChanges();
    dialog.type('[data-testid="task-once"]', '2026-12-15T14:00');
    expect(dialog.one('[data-testid="task-status"]').textContent).toContain('Le 2026-12-15 à 14:00, une seule fois');
    dialog.save();
    const at = new Date(2026, 11, 15, 14, 0).getTime();
    const utc = new Date(at);
    expect(dialog.saved[0]).toMatchObject({
      expression: `${utc.getUTCMinutes()} ${utc.getUTCHours()} ${utc.getUTCDate()} ${utc.getUTCMonth() + 1} *`,
      once: at,
      schedule: true,
    });
    dialog.type('[data-testid="task-once"]', '2026-12-01T14:00');
    expect(dialog.one('[data-testid="task-once-error"]').textContent).toContain('Cette date est passée');
  });

  it('saves without a schedule when every cell is cleared, and keeps what was typed beside an error', () => {
    const dialog = open({ expression: '0 4 * * 1', args: '--all' });
    for (const cell of [0, 1, 2, 3, 4]) dialog.type(`[data-testid="task-cell-${cell}"]`, '');
    expect(dialog.one('[data-testid="task-status"]').textContent).toContain('Cadence effacée');
    dialog.fixture.componentRef.setInput('error', 'refusé par le serveur');
    dialog.fixture.detectChanges();
    expect(dialog.one('[data-testid="task-error"]').textContent).toContain('refusé par le serveur');
    expect(dialog.one<HTMLInputElement>('[data-testid="task-args"] input').value).toBe('--all');
    dialog.save();
    expect(dialog.saved[0]).toMatchObject({ expression: '', args: '--all', schedule: false });
  });

  it('refuses arguments whose quote never closes, and a pasted or dropped line feed, each with its reason', () => {
    const dialog = open();
    const saveButton = () => dialog.one<HTMLButtonElement>('[data-testid="task-save"] button');
    const argsError = () => dialog.root.querySelector('[data-testid="task-args-error"]')?.textContent?.trim() ?? null;
    dialog.type('[data-testid="task-args"] input', "it's");
    expect(argsError()).toContain('Un guillemet des arguments n’est jamais refermé');
    expect(saveButton().disabled).toBe(true);
    dialog.save();
    expect(dialog.saved).toEqual([]);
    dialog.type('[data-testid="task-args"] input', "it\\'s");
    expect(argsError()).toBeNull();

    const field = dialog.one<HTMLInputElement>('[data-testid="task-args"] input');
    for (const kind of ['paste', 'drop']) {
      const event = new Event(kind, { bubbles: true, cancelable: true });
      const data = { getData: (type: string) => (type === 'text/plain' ? '--one\n--two' : '') };
      Object.defineProperty(event, kind === 'paste' ? 'clipboardData' : 'dataTransfer', { value: data });
      field.dispatchEvent(event);
      dialog.fixture.detectChanges();
      expect(event.defaultPrevented).toBe(true);
      expect(argsError()).toContain('Les arguments tiennent sur une ligne');
      expect(saveButton().disabled).toBe(true);
      dialog.type('[data-testid="task-args"] input', '--one');
      expect(argsError()).toBeNull();
    }
    // A paste of one line goes in as usual.
    const plain = new Event('paste', { bubbles: true, cancelable: true });
    Object.defineProperty(plain, 'clipboardData', { value: { getData: () => '--two' } });
    field.dispatchEvent(plain);
    expect(plain.defaultPrevented).toBe(false);
  });
});
