// The compact git state: branch, commits ahead and behind, changed files; its title tells the whole status.
import { ChangeDetectionStrategy, Component, computed, inject, input, output } from '@angular/core';
import { Icon } from '../../core/controls/icon';
import type { GitStatus } from '../../core/git-records';
import { I18nService } from '../../core/i18n/i18n.service';
import { addGitTexts } from '../tools-texts';

/** The chip's tooltip: each part of the status that is not zero, joined with " · ". */
export function chipTitle(status: GitStatus, t: (key: string, params?: Record<string, unknown>) => string): string {
  const parts = [status.upstream ? `${status.branch} → ${status.upstream}` : status.branch];
  if (status.unborn) parts.push(t('git.chip.unborn'));
  const counted: [number, string][] = [
    [status.ahead, 'toPush'],
    [status.behind, 'toPull'],
    [status.staged, 'staged'],
    [status.modified, 'modified'],
    [status.untracked, 'untracked'],
    [status.conflicted, 'conflicted'],
  ];
  for (const [n, key] of counted) if (n > 0) parts.push(t(`git.chip.${key}`, { n }));
  if (status.files.length === 0) parts.push(t('git.clean'));
  if (status.lastCommit !== '') parts.push(t('git.chip.lastCommit', { commit: status.lastCommit }));
  return parts.join(' · ');
}

@Component({
  selector: 'app-git-chip',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Icon],
  template: `
    @if (status(); as status) {
      <button
        type="button"
        class="git-chip"
        data-testid="git-chip"
        [class.dirty]="status.files.length > 0"
        [attr.aria-pressed]="pressed()"
        [attr.title]="title()"
        (click)="opened.emit($event)"
      >
        <app-icon name="git-branch" [size]="12" />
        <span class="branch" data-testid="git-chip-branch">{{ status.branch }}</span>
        @if (status.ahead > 0) {
          <span class="count">↑{{ status.ahead }}</span>
        }
        @if (status.behind > 0) {
          <span class="count">↓{{ status.behind }}</span>
        }
        @if (status.files.length > 0) {
          <span class="files" data-testid="git-chip-files">· {{ files() }}</span>
        }
        @if (status.behind > 0) {
          <span class="dot" aria-hidden="true"></span>
        }
      </button>
    }
  `,
  styles: `
    :host {
      display: contents;
    }
    .git-chip {
      display: inline-flex;
      flex: none;
      align-items: center;
      gap: 4px;
      max-width: 220px;
      height: 22px;
      padding: 0 8px;
      border: 1px solid var(--border);
      border-radius: 11px;
      background: transparent;
      color: var(--text-muted);
      font: inherit;
      font-size: 11px;
      cursor: pointer;
    }
    .git-chip.dirty {
      color: var(--text);
      border-color: var(--accent);
    }
    .git-chip[aria-pressed='true'] {
      background: var(--surface-2, var(--border));
    }
    .branch {
      overflow: hidden;
      text-overflow: ellipsis;
      white-space: nowrap;
    }
    .dot {
      width: 6px;
      height: 6px;
      border-radius: 50%;
      background: var(--accent);
    }
  `,
})
export class GitChip {
  readonly #texts = addGitTexts();
  readonly status = input<GitStatus | null>(null);
  readonly pressed = input(false);
  readonly opened = output<MouseEvent>();
  readonly #i18n = inject(I18nService);

  protected readonly title = computed(() => {
    const status = this.status();
    return status ? chipTitle(status, (key, params) => this.#i18n.t(key, params)) : '';
  });
  protected readonly files = computed(() => {
    const n = this.status()?.files.length ?? 0;
    return this.#i18n.t(n === 1 ? 'git.chip.fileOne' : 'git.chip.fileMany', { n });
  });
}
