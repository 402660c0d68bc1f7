// A saved server as the back end stores it, and the rule that names it.
import type { Protocol } from './connect-request';

export interface Favorite {
  path: string;
  label: string;
  icon?: string | null;
}

export interface ScriptColor {
  folder: string;
  tone: string;
}

export interface ScriptVar {
  name: string;
  value: string;
}

export interface ScriptEnv {
  path: string;
  vars: ScriptVar[];
}

export interface Profile {
  id: string;
  name: string;
  host: string;
  port: number;
  user: string;
  keyPath: string | null;
  hasSecret: boolean;
  protocol?: Protocol | null;
  environment?: string | null;
  protection?: string | null;
  authMethod?: 'key' | 'password' | null;
  icon?: string | null;
  logo?: string | null;
  anchor?: string | null;
  favorites?: Favorite[];
  scriptsPath?: string | null;
  scriptColors?: ScriptColor[];
  scriptOrder?: string[];
  scriptRowOrder?: string[];
  scriptEnv?: ScriptEnv[];
  quickCommands?: string[];
}

export const DEFAULT_PORTS: Readonly<Record<Protocol, number>> = { sftp: 22, ftp: 21, ftps: 21 };

/** "{user}@{host}:{port}" for SFTP, "{protocol}://{user}@{host}:{port}" for FTP and FTPS. */
export function profileId(protocol: Protocol, user: string, host: string, port: number): string {
  const base = `${user.trim()}@${host.trim()}:${port}`;
  return protocol === 'sftp' ? base : `${protocol}://${base}`;
}

/** The port field as a number, or the protocol's default when it is empty, not a number or 0. */
export function portFrom(field: string, protocol: Protocol): number {
  const text = field.trim();
  const value = text === '' ? NaN : Number(text);
  return Number.isFinite(value) && value !== 0 ? value : DEFAULT_PORTS[protocol];
}

/** On a protocol switch, a port left empty or at the old default follows the new protocol. */
export function portAfterProtocolChange(field: string, from: Protocol, to: Protocol): string {
  return field.trim() === '' || field.trim() === String(DEFAULT_PORTS[from]) ? String(DEFAULT_PORTS[to]) : field;
}
