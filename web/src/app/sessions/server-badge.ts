// The small square that stands for a server: its logo, its icon, or the initial of its name.
import { ChangeDetectionStrategy, Component, computed, input, signal } from '@angular/core';
import { Icon } from '../core/controls/icon';

@Component({
  selector: 'app-server-badge',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Icon],
  template: `
    <span class="badge" [style.width.px]="size()" [style.height.px]="size()" [class.initial]="shows() === 'initial'">
      @switch (shows()) {
        @case ('logo') {
          <img class="logo" alt="" [src]="logo()" (error)="broken.set(logo())" />
        }
        @case ('icon') {
          <app-icon [name]="icon()!" [size]="iconSize()" />
        }
        @default {
          <span [style.font-size.px]="size() * 0.4">{{ initial() }}</span>
        }
      }
    </span>
  `,
  styles: `
    :host {
      display: inline-flex;
      flex: none;
    }
    .badge {
      display: inline-grid;
      place-items: center;
      overflow: hidden;
      border-radius: var(--radius-sm);
      background: var(--elev-2);
      color: var(--text-muted);
    }
    .badge.initial {
      /* A real gradient: the --grad token is a number (the appearance strength), not an image. */
      background: linear-gradient(135deg, var(--accent), var(--accent-solid));
      color: var(--on-accent);
      font-weight: 700;
    }
    .logo {
      width: 100%;
      height: 100%;
      object-fit: contain;
    }
  `,
})
export class ServerBadge {
  readonly name = input('');
  readonly icon = input<string | null | undefined>(null);
  readonly logo = input<string | null | undefined>(null);
  readonly size = input(36);

  protected readonly broken = signal<string | null | undefined>(null);
  protected readonly shows = computed(() => {
    const logo = this.logo();
    if (logo && logo.trim() !== '' && this.broken() !== logo) return 'logo';
    return this.icon() ? 'icon' : 'initial';
  });
  protected readonly iconSize = computed(() => Math.round(0.55 * this.size()));
  protected readonly initial = computed(() => (this.name().trim().charAt(0) || '?').toUpperCase());
}
