import { describe, expect, it } from 'vitest';
import { gutterNeed, statusConcerns } from './command-blocks';
import { TerminalIntegration } from './terminal-integration';

describe('TerminalIntegration', () => {
  it('times a command from the time given to its end and knows the first prompt ran nothing', () => {
    const integration = new TerminalIntegration();
    let now = 1000;
    integration.now = () => now;
    expect(integration.noteCommandEnd(0)).toBe(false);
    expect(integration.lastExit()).toBeNull();
    integration.notePrompt();
    integration.noteCommandStart(400);
    expect(integration.running()).toBe(true);
    now = 1900;
    expect(integration.noteCommandEnd(2)).toBe(true);
    expect(integration.lastExit()).toEqual({ code: 2, ms: 1500 });
    expect(integration.running()).toBe(false);
    integration.noteCommandStart();
    now = 2000;
    integration.noteCommandEnd(null);
    expect(integration.lastExit()).toEqual({ code: 0, ms: 100 });
  });

  it('counts each request to go somewhere, the same folder twice included, and resets what the shell told', () => {
    const integration = new TerminalIntegration();
    let now = 1;
    integration.now = () => now++;
    integration.goTo('/srv');
    const first = integration.jump();
    integration.goTo('/srv');
    expect(integration.jump()).not.toBe(first);
    expect(integration.jump()?.path).toBe('/srv');
    integration.notePrompt();
    integration.noteCwd('/tmp');
    integration.resetIntegration();
    expect([integration.integrated(), integration.shellCwd(), integration.lastExit()]).toEqual([false, null, null]);
    expect(integration.jump()?.path).toBe('/srv');
  });
});

describe('command blocks', () => {
  it.each([
    [0, '412 ms', 1 + 1 + 6 + 2],
    [2, '1,5 s', 3 + 1 + 5 + 2],
    [130, '12 ms', 5 + 1 + 5 + 2],
  ])('a gutter for code %i and %j needs %i cells', (code, duration, need) => {
    expect(gutterNeed(code, duration)).toBe(need);
  });

  it.each([
    ['/srv/app', '/srv/app', '/x', true],
    ['/srv/app/src', '/srv/app/', '/x', true],
    ['/srv/application', '/srv/app', '/x', false],
    ['/srv/app', null, '/srv/app', true],
    ['/srv/app', null, '/srv', false],
    ['/srv', '/', '/x', true],
  ])('a status for the folder %j (root %j, asked %j) concerns it: %s', (folder, root, asked, concerns) => {
    expect(statusConcerns(folder, root, asked)).toBe(concerns);
  });
});
