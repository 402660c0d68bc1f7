// Stands in for the native host in tests: the injected identity and the ipc handler, as WebKit offers them.
import type { CallEnvelope } from '../app/core/host-globals';

export interface RecordedCall {
  cmd: string;
  args: unknown;
}

/** Answers one call: return a value for success, throw (a string or an Error) for a failure. */
export type CommandAnswer = (cmd: string, args: Record<string, unknown>) => unknown;

export interface FakeHost {
  readonly calls: RecordedCall[];
  /** Calls to one command, in order. */
  callsTo(cmd: string): RecordedCall[];
}

/**
 * Installs a host whose ipc handler answers with `answer` wrapped in the host's envelope; pass `label` to run the
 * page as that window.
 */
export function installFakeHost(answer: CommandAnswer = () => null, label?: string): FakeHost {
  const calls: RecordedCall[] = [];
  setWindowLabel(label);
  window.webkit = {
    messageHandlers: {
      ipc: {
        async postMessage({ cmd, args }) {
          // Through JSON, as the real handler reads it.
          const received = JSON.parse(JSON.stringify({ cmd, args })) as RecordedCall;
          calls.push(received);
          let envelope: CallEnvelope;
          try {
            envelope = { ok: true, value: await answer(received.cmd, received.args as Record<string, unknown>) };
          } catch (error) {
            envelope = { ok: false, error: error instanceof Error ? error.message : String(error) };
          }
          return JSON.parse(JSON.stringify(envelope));
        },
      },
    },
  };
  return { calls, callsTo: (cmd) => calls.filter((call) => call.cmd === cmd) };
}

export function setWindowLabel(label: string | undefined): void {
  if (label === undefined) delete window.__VELMAR__;
  else window.__VELMAR__ = Object.freeze({ label, version: '1.4.0' });
}

export function removeFakeHost(): void {
  delete window.webkit;
  delete window.__VELMAR__;
}
