import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';
import { GitChip } from './git-chip';
import { gitStatus } from './git-test-kit';

async function chip(status: ReturnType<typeof gitStatus> | null, pressed = false): Promise<HTMLElement> {
  const fixture = TestBed.createComponent(GitChip);
  fixture.componentRef.setInput('status', status);
  fixture.componentRef.setInput('pressed', pressed);
  await fixture.whenStable();
  return fixture.nativeElement as HTMLElement;
}

describe('git chip', () => {
  it('shows branch, ahead, behind and the changed files, marked dirty and pressed', async () => {
    const files = [{ path: 'a' }, { path: 'b' }, { path: 'c' }];
    const element = await chip(gitStatus('/r', files, { ahead: 2, behind: 1, modified: 3 }), true);
    const button = element.querySelector<HTMLElement>('[data-testid="git-chip"]')!;
    expect([...button.querySelectorAll('span')].map((part) => part.textContent?.trim())).toEqual([
      'main',
      '↑2',
      '↓1',
      '· 3 fichiers',
      '',
    ]);
    expect(button.classList.contains('dirty')).toBe(true);
    expect(button.getAttribute('aria-pressed')).toBe('true');
    expect(element.querySelector('.dot')).not.toBeNull();
    expect(button.getAttribute('title')).toContain('main → origin/main · ↑2 à pousser');
  });

  it('reads one file in the singular, and shows nothing without a status', async () => {
    const one = await chip(gitStatus('/r', [{ path: 'a' }]));
    expect(one.querySelector('[data-testid="git-chip-files"]')?.textContent?.trim()).toBe('· 1 fichier');
    expect(one.querySelector('.dot')).toBeNull();
    const clean = await chip(gitStatus('/r'));
    expect(clean.querySelector('[data-testid="git-chip"]')?.classList.contains('dirty')).toBe(false);
    expect((await chip(null)).querySelector('[data-testid="git-chip"]')).toBeNull();
  });
});
