// The page's side of the command bridge: calls, channels and events.
import type { CallEnvelope, ChannelPacket } from './host-globals';

export type InvokeArgs = Record<string, unknown>;

/** An event as handlers receive it. */
export interface BridgeEvent<T> {
  event: string;
  payload: T;
}

export type EventHandler<T> = (event: BridgeEvent<T>) => void;
export type UnlistenFn = () => void;

function ipcHandler() {
  return globalThis.window?.webkit?.messageHandlers?.ipc;
}

function asText(value: unknown): string {
  if (typeof value === 'string') return value;
  if (value instanceof Error) return value.message;
  return String(value);
}

/**
 * Calls a back-end command or a shell operation ("plugin:<group>|<operation>").
 * Resolves with the command's JSON result (null when it has none) and rejects with the error text, always a string.
 */
export async function invoke<T = unknown>(name: string, args?: InvokeArgs): Promise<T> {
  const ipc = ipcHandler();
  if (!ipc) throw `Pont natif indisponible : la commande « ${name} » ne peut pas être appelée`;

  let plainArgs: unknown;
  try {
    // Script messages are copied by structured clone, which rejects functions and ignores toJSON: channels
    // inside the arguments must become their "__CHANNEL__:<id>" text before the copy.
    plainArgs = JSON.parse(JSON.stringify(args ?? {}));
  } catch (error) {
    throw `Arguments invalides pour « ${name} » : ${asText(error)}`;
  }

  let envelope: unknown;
  try {
    envelope = await ipc.postMessage({ cmd: name, args: plainArgs });
  } catch (error) {
    throw `Appel de « ${name} » impossible : ${asText(error)}`;
  }
  // The host answers the envelope as JSON text, so that member order survives.
  if (typeof envelope === 'string') {
    try {
      envelope = JSON.parse(envelope);
    } catch {
      throw `Réponse mal formée pour « ${name} »`;
    }
  }

  if (typeof envelope !== 'object' || envelope === null || typeof (envelope as CallEnvelope).ok !== 'boolean') {
    throw `Réponse mal formée pour « ${name} »`;
  }
  const answer = envelope as CallEnvelope;
  if (!answer.ok) throw asText(answer.error);
  return (answer.value ?? null) as T;
}

// ---- channels ------------------------------------------------------------------------------------------------------

const channels = new Map<number, Channel<never>>();

/**
 * Where this load's channel ids start: the load's time in milliseconds times 1,024, plus a random part. A reloaded
 * page starts above every id the previous load handed out (at up to 1,024 channels a millisecond), so an old
 * stream's late packets find no channel of the new page and are dropped.
 */
export function firstChannelId(nowMs: number, random: number): number {
  return Math.floor(nowMs) * 1024 + Math.floor(random * 1024);
}

let lastChannelId = firstChannelId(Date.now(), Math.random());

// The engine's own decoder, where it has one: about eight times faster than atob and a copy loop, which counts in
// a terminal flood (a 64 KiB packet every few milliseconds).
const nativeFromBase64 = (Uint8Array as { fromBase64?: (text: string) => Uint8Array }).fromBase64?.bind(Uint8Array);

/** A byte packet's base64 text as the bytes it carries. */
export function bytesFromBase64(text: string): Uint8Array {
  if (nativeFromBase64) return nativeFromBase64(text);
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/**
 * A stream from the back end, passed inside a call's arguments. Messages reach `onmessage` strictly in the host's
 * numbering, whatever order they arrive in; a byte stream's messages are `Uint8Array`s.
 */
export class Channel<T = unknown> {
  readonly id: number;
  onmessage: (message: T) => void;

  #next = 0;
  #held = new Map<number, ChannelPacket>();
  #ended = false;

  constructor(onmessage?: (message: T) => void) {
    this.id = ++lastChannelId;
    this.onmessage = onmessage ?? (() => {});
    channels.set(this.id, this as Channel<never>);
  }

  /** True once the end marker and every message before it were handled. */
  get ended(): boolean {
    return this.#ended;
  }

  toJSON(): string {
    return `__CHANNEL__:${this.id}`;
  }

  /** Takes one numbered packet from the host. */
  deliver(index: number, packet: ChannelPacket): void {
    if (this.#ended || !Number.isSafeInteger(index) || index < this.#next || this.#held.has(index)) return;
    this.#held.set(index, packet);

    for (let ready = this.#held.get(this.#next); ready !== undefined; ready = this.#held.get(this.#next)) {
      this.#held.delete(this.#next);
      this.#next++;
      if ('end' in ready) {
        this.#ended = true;
        this.#held.clear();
        channels.delete(this.id);
        return;
      }
      try {
        this.onmessage(ready.message as T);
      } catch (error) {
        // One bad message must not stall the stream.
        console.error(`canal ${this.id} : le traitement du message ${this.#next - 1} a échoué`, error);
      }
    }
  }
}

function deliverChannel(id: number, index: number, packet: unknown): void {
  if (typeof packet !== 'object' || packet === null) return;
  const channel = channels.get(id);
  if (!channel) return;
  if ((packet as { end?: unknown }).end === true) channel.deliver(index, { end: true });
  else if ('message' in packet) channel.deliver(index, { message: packet.message });
  else if (typeof (packet as { bytes?: unknown }).bytes === 'string') {
    let bytes: Uint8Array;
    try {
      bytes = bytesFromBase64((packet as { bytes: string }).bytes);
    } catch {
      bytes = new Uint8Array(0); // the place is still taken, so the stream goes on
    }
    channel.deliver(index, { message: bytes });
  }
}

// ---- events --------------------------------------------------------------------------------------------------------

// One entry per registration, so the same function listened twice is unlistened twice.
const listeners = new Map<string, Set<{ handler: EventHandler<unknown> }>>();

/** Registers for an event from any source; the promise gives the function that stops listening. */
export async function listen<T = unknown>(event: string, handler: EventHandler<T>): Promise<UnlistenFn> {
  const entry = { handler: handler as EventHandler<unknown> };
  let set = listeners.get(event);
  if (!set) listeners.set(event, (set = new Set()));
  set.add(entry);
  return () => {
    const current = listeners.get(event);
    if (!current) return;
    current.delete(entry);
    if (current.size === 0) listeners.delete(event);
  };
}

function deliverEvent(event: string, payload: unknown): void {
  const set = listeners.get(event);
  if (!set) return;
  for (const { handler } of [...set]) {
    try {
      handler({ event, payload });
    } catch (error) {
      console.error(`événement « ${event} » : un gestionnaire a échoué`, error);
    }
  }
}

/** Sends an event to every window, this one included. Failures are ignored. */
export async function emit(event: string, payload?: unknown): Promise<void> {
  await invoke('plugin:event|emit', { event, payload: payload ?? null }).catch(() => {});
}

/** Sends an event to the window labelled `target` only. Failures are ignored. */
export async function emitTo(target: string, event: string, payload?: unknown): Promise<void> {
  await invoke('plugin:event|emit_to', { target, event, payload: payload ?? null }).catch(() => {});
}

// The host delivers through these two from the moment the page's first script has run.
if (typeof window !== 'undefined') {
  window.__velmarEvent = deliverEvent;
  window.__velmarChannel = deliverChannel;
}
