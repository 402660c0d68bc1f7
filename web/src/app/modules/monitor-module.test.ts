// The shipped monitor's main.js in a scripted host: its velmar object answers from captured server outputs.
import { readFileSync } from 'node:fs';
import { runInNewContext } from 'node:vm';
import { describe, expect, it } from 'vitest';

// The tests run from web/.
const SCRIPT = readFileSync('../src/modules/builtin/monitor/main.js', 'utf8');

interface View {
  title?: string;
  sections: { title?: string; text?: string; stats?: { label: string; value: string; warn?: boolean }[]; table?: { rows: string[][] } }[];
}

const DF = `Filesystem     1024-blocks     Used Available Capacity Mounted on
/dev/sda1         10000000  9420000    580000      95% /
tmpfs               100000     1000     99000       2% /run
/dev/sda2           500000   100000    400000      20% /boot/efi
/dev/sdb1          2000000  1000000   1000000      50% /srv/my data
/dev/loop0           60000    60000         0     100% /snap/core/1`;

function host(stats: Record<string, string>) {
  const views: View[] = [];
  const notices: string[] = [];
  const commands = new Map<string, () => void>();
  const events = new Map<string, (payload: unknown) => void>();
  let current = { ...stats };
  const context: Record<string, unknown> = {
    setInterval: () => 1,
    clearInterval: () => undefined,
    velmar: {
      notify: (message: string) => {
        notices.push(message);
        return Promise.resolve(null);
      },
      ui: { render: (view: View) => (views.push(view), Promise.resolve(null)) },
      sys: { stats: () => Promise.resolve(current) },
      storage: { get: () => Promise.resolve(null), set: () => Promise.resolve(null) },
      events: { on: (name: string, callback: (payload: unknown) => void) => (events.set(name, callback), Promise.resolve(null)) },
      commands: {
        register: (id: string, _title: string, handler: () => void) => (commands.set(id, handler), Promise.resolve(null)),
      },
    },
  };
  runInNewContext(SCRIPT, context);
  const settle = () => new Promise((done) => setTimeout(done, 0));
  return {
    views,
    notices,
    commands,
    activate: async (connected: boolean) => {
      (context['activate'] as (c: unknown) => void)({ connected, protocol: 'sftp' });
      await settle();
    },
    reading: async (next: Partial<Record<string, string>>) => {
      current = { ...current, ...next } as Record<string, string>;
      commands.get('refresh')!();
      await settle();
    },
  };
}

const section = (view: View, title: string) => view.sections.find((s) => s.title === title);

describe('the built-in monitor', () => {
  it('waits without a session, then shows the server from captured df, free, uptime and ps', async () => {
    const idle = host({});
    await idle.activate(false);
    expect(idle.views.at(-1)!.sections[0].text).toBe('Aucune session SFTP. Le moniteur reprend à la connexion.');

    const h = host({
      df: DF,
      mem: '              total        used        free      shared  buff/cache   available\nMem:        8000000     5000000      500000      10000     2500000     4000000',
      uptime: ' 10:00:01 up 3 days,  4:02,  2 users,  load average: 0,42, 0,38, 0,30',
      processes: '  PID %CPU %MEM COMMAND\n  101  1.5 12.0 postgres\n  102  0.1  3.2 sshd',
      os: 'Linux 6.1.0',
    });
    await h.activate(true);
    const view = h.views.at(-1)!;
    expect(view.title).toBe('Moniteur');
    const server = section(view, 'Serveur')!.stats!;
    expect(server.map((s) => s.value)).toEqual(['Linux 6.1.0', '3 days,  4:02', '0.42  0.38  0.30']);
    expect(section(view, 'Mémoire')!.stats![0].label).toBe('3.8 Gio sur 7.6 Gio');
    const disks = section(view, 'Disques')!.stats!.map((s) => s.label);
    expect(disks).toEqual(['/  ·  566 Mio libres', '/srv/my data  ·  977 Mio libres']);
    expect(section(view, 'Processus (par mémoire)')!.table!.rows).toEqual([
      ['101', '1.5 %', '12.0 %', 'postgres'],
      ['102', '0.1 %', '3.2 %', 'sshd'],
    ]);
    expect(view.sections.at(-1)!.text).toBe('Relevé toutes les 10 s. Alerte disque à 90 %.');
    expect(h.notices).toEqual(['Disque / : 95 %']);
  });

  it('fires a disk alert once at the threshold and re-arms only 3 points below it', async () => {
    const row = (used: number) => `Filesystem 1024-blocks Used Available Capacity Mounted on\n/dev/sda1 1000 ${used} ${1000 - used} 0% /`;
    const h = host({ df: row(942) });
    await h.activate(true);
    h.commands.get('threshold')!(); // 90 -> 95: re-arms, then a forced reading at 94.2 % shows 95 %
    await h.reading({});
    expect(h.notices).toEqual(['Disque / : 95 %', 'Moniteur : alerte disque à 95 %.', 'Disque / : 95 %']);
    h.notices.length = 0;
    for (const used of [960, 930, 925, 915]) await h.reading({ df: row(used) });
    expect(h.notices).toEqual([]);
    for (const used of [910, 950]) await h.reading({ df: row(used) });
    expect(h.notices).toEqual(['Disque / : 95 %']);
  });
});
