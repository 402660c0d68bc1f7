import { describe, expect, it } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { upsertTask } from './crontab-model';
import { CRONTAB_MAX_BYTES, TornelCrontab } from './tornel-crontab';
import { LOG, ROOT, SCRIPT, watching } from './tornel-test-kit';

async function withCrontab(crontab: string, server: Parameters<typeof watching>[1] = {}) {
  const setup = await watching(crontab, server, [TornelCrontab]);
  return { ...setup, crontab: TestBed.inject(TornelCrontab) };
}

const schedule =
  (expression: string, args = '') =>
  (text: string, env: object) =>
    upsertTask(text, ROOT, SCRIPT, expression, undefined, LOG, { ...env, args });

describe('TornelCrontab', () => {
  it('writes the transform of the text it just read, with the login PATH and lock of the server', async () => {
    const { server, crontab, session } = await withCrontab('MAILTO=x\n', {
      loginPath: 'Bienvenue sur h !\n/usr/local/bin:/usr/bin',
    });
    server.crontab = 'MAILTO=x\n# another window wrote this\n';
    await crontab.write(session, schedule('0 3 * * *'));
    expect(server.writes).toHaveLength(1);
    expect(server.writes[0]).toMatch(/^MAILTO=x\n# another window wrote this\n0 3 \* \* \* /);
    expect(server.writes[0]).toContain(
      `0 3 * * * PATH='/usr/local/bin:/usr/bin'; export PATH; tornel_log='${LOG}'; s=`,
    );
    expect(server.writes[0]).toContain(`flock -n -E 75 "$tornel_log.lock"`);
    expect(crontab.offsetMinutes()).toBe(120);
  });

  it.each<[string, (text: string, env: object) => string, string]>([
    ['a refused argument', schedule('0 3 * * *', 'a; rm -rf ~'), 'Ces arguments contiennent'],
    ['a text too long to be read back', (text) => text + '#'.repeat(CRONTAB_MAX_BYTES), 'dépasserait 65 535 octets'],
  ])('writes nothing for %s and says why', async (_label, transform, words) => {
    const { server, crontab, session } = await withCrontab('');
    const error = await crontab.write(session, transform).catch((e: unknown) => e);
    expect(crontab.errorText(error)).toContain(words);
    expect(server.writes).toEqual([]);
  });

  it('writes nothing when the read before the write fails', async () => {
    const { server, crontab, session } = await withCrontab('', { listFails: true });
    await expect(crontab.write(session, schedule('0 3 * * *'))).rejects.toThrow('Crontab trop longue');
    expect(server.writes).toEqual([]);
    // The cron environment does not depend on the crontab's text: it is still read.
    expect(crontab.status()).toMatchObject({ hasCommand: true, daemon: true });
  });
});
