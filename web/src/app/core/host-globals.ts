// What the native host puts on, and expects from, the page's window object.

/** Injected before any page script runs, in the top frame only. */
export interface VelmarIdentity {
  readonly label: string;
  readonly version: string;
}

/** Every call resolves with one of these; the host never rejects. */
export type CallEnvelope = { ok: true; value?: unknown } | { ok: false; error: unknown };

/** One numbered packet of a channel: a message, bytes as base64 (handed over as a `Uint8Array`), or the end marker. */
export type ChannelPacket = { message: unknown } | { end: true };
export type HostChannelPacket = ChannelPacket | { bytes: string };

export interface IpcHandler {
  postMessage(message: { cmd: string; args: unknown }): Promise<unknown>;
}

declare global {
  interface Window {
    __VELMAR__?: VelmarIdentity;
    __velmarEvent?: (event: string, payload: unknown) => void;
    __velmarChannel?: (id: number, index: number, packet: HostChannelPacket) => void;
    webkit?: { messageHandlers?: { ipc?: IpcHandler } };
  }
}
