// The connect form's "Tester": how long the server takes to answer and what it says first.
import { call, type ProbeAnswer } from '../core/commands';

export function probeServer(host: string, port: number): Promise<ProbeAnswer> {
  return call('probe_server', { host, port });
}
