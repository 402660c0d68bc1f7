// What a server's first line says about the protocol it speaks.
import type { Protocol } from './connect-request';

export type ProbeVerdict = 'idle' | 'testing' | 'ok' | 'mismatch' | 'quiet' | 'error';

const FTP_GREETING = /^\d{3}[ -]/;

export function judgeBanner(protocol: Protocol, banner: string | null): ProbeVerdict {
  if (banner === null || banner === '') return 'quiet';
  const fits = protocol === 'sftp' ? banner.startsWith('SSH-') : FTP_GREETING.test(banner);
  return fits ? 'ok' : 'mismatch';
}
