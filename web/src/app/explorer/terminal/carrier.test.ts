import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { windowTimers } from './ack-batcher';
import { CARRIER_GIVE_UP_MS, Carrier, HOLD_AFTER_GO_MS, HOLD_MS } from './carrier';

const bytes = (text: string) => Uint8Array.from(text, (c) => c.charCodeAt(0));
const text = (piece: Uint8Array) => String.fromCharCode(...piece);
const GO = '\u001b]6973;go;t1\u0007';
const PROMPT = '\u001b]133;A\u0007';

function carrier(options: { failSend?: boolean } = {}) {
  const sent: string[] = [];
  const released: string[] = [];
  const replayed: string[] = [];
  let tokens = 0;
  const machine = new Carrier(
    {
      line: (token) => `LINE ${token}\n`,
      send: (data) => {
        sent.push(data);
        return options.failSend ? Promise.reject(new Error('gone')) : Promise.resolve();
      },
      release: (piece) => released.push(text(piece)),
      replay: (keys) => replayed.push(keys),
    },
    windowTimers,
    () => `t${++tokens}`,
  );
  return { machine, sent, released, replayed };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('Carrier', () => {
  it('sends the line, answers its own go with the payload and lets the output go at the prompt', () => {
    const { machine, sent, released } = carrier();
    expect(machine.start('PAYLOAD')).toBe(true);
    expect(sent).toEqual(['LINE t1\n']);
    expect(machine.output(bytes('echo of the line'))).toBe(true);
    expect(machine.output(bytes(`x${GO}`))).toBe(true);
    expect(sent).toEqual(['LINE t1\n', 'PAYLOAD\n']);
    expect(released).toEqual([]);
    expect(machine.output(bytes(`out${PROMPT}$ `))).toBe(true);
    expect(released).toEqual([`echo of the linex${GO}out${PROMPT}$ `]);
    expect(machine.holding).toBe(false);
    expect(machine.output(bytes('later'))).toBe(false);
    // The held marker passing through the emulator is only counted, never answered twice.
    machine.marker('go;t1');
    expect(sent).toHaveLength(2);
    machine.prompt();
    expect(machine.running).toBe(false);
  });

  it('finds a go split over two pieces', () => {
    const { machine, sent } = carrier();
    machine.start('P');
    machine.output(bytes(GO.slice(0, 5)));
    machine.output(bytes(GO.slice(5)));
    expect(sent.at(-1)).toBe('P\n');
  });

  it.each([
    ['no token', '\u001b]6973;go\u0007'],
    ['a wrong token', '\u001b]6973;go;t2\u0007'],
    ['a longer token', '\u001b]6973;go;t12\u0007'],
  ])('types nothing for a go with %s, held or parsed', (_, marker) => {
    const { machine, sent } = carrier();
    machine.start('P');
    machine.output(bytes(marker));
    machine.marker(marker.slice(6, -1));
    expect(sent).toEqual(['LINE t1\n']);
  });

  it('keeps typed keys while it runs and replays them once it ends', () => {
    const { machine, replayed } = carrier();
    expect(machine.input('ls')).toBe(false);
    machine.start('P');
    expect(machine.input('l')).toBe(true);
    expect(machine.input('s\r')).toBe(true);
    machine.output(bytes(GO));
    expect(replayed).toEqual([]);
    machine.output(bytes(PROMPT));
    machine.prompt();
    expect(replayed).toEqual(['ls\r']);
  });

  it('refuses a second carrier while one runs', () => {
    const { machine } = carrier();
    expect(machine.start('a')).toBe(true);
    expect(machine.start('b')).toBe(false);
  });

  it.each([
    ['before the go', HOLD_MS, false],
    ['after the go', HOLD_AFTER_GO_MS, true],
  ])('writes held output anyway when the hold runs out %s', (_, ms, withGo) => {
    const { machine, released } = carrier();
    machine.start('P');
    machine.output(bytes(withGo ? GO : 'quiet'));
    vi.advanceTimersByTime(ms - 1);
    expect(released).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(released).toHaveLength(1);
    expect(machine.output(bytes('next'))).toBe(false);
  });

  it('gives up after 8 s, replays keys, and still answers a late go of its own token once', () => {
    const { machine, sent, replayed } = carrier();
    machine.start('P');
    machine.input('k');
    vi.advanceTimersByTime(CARRIER_GIVE_UP_MS);
    expect(machine.running).toBe(false);
    expect(replayed).toEqual(['k']);
    machine.marker('go;t2');
    expect(sent).toEqual(['LINE t1\n']);
    machine.marker('go;t1');
    expect(sent).toEqual(['LINE t1\n', 'P\n']);
    expect(machine.running).toBe(true);
    machine.marker('go;t1');
    expect(sent).toHaveLength(2);
    machine.prompt();
    expect(machine.running).toBe(false);
  });

  it.each([
    ['the next prompt marker', (machine: Carrier) => machine.prompt()],
    ['a restart', (machine: Carrier) => machine.reset()],
  ])('drops a late payload at %s', (_, drop) => {
    const { machine, sent } = carrier();
    machine.start('P');
    vi.advanceTimersByTime(CARRIER_GIVE_UP_MS);
    drop(machine);
    machine.marker('go;t1');
    expect(sent).toEqual(['LINE t1\n']);
  });

  it('ends when the line cannot be written, letting held output and keys go', async () => {
    const { machine, released, replayed } = carrier({ failSend: true });
    machine.start('P');
    machine.output(bytes('x'));
    machine.input('y');
    await vi.advanceTimersByTimeAsync(0);
    expect(machine.running).toBe(false);
    expect(released).toEqual(['x']);
    expect(replayed).toEqual(['y']);
  });

  it('drops held output of the old shell on reset and answers no marker of it', () => {
    const { machine, released, sent } = carrier();
    machine.start('P');
    machine.output(bytes('old'));
    machine.reset();
    vi.advanceTimersByTime(HOLD_MS);
    expect(released).toEqual([]);
    machine.marker('go;t1');
    expect(sent).toEqual(['LINE t1\n']);
    expect(machine.start('Q')).toBe(true);
    expect(sent.at(-1)).toBe('LINE t2\n');
  });
});
