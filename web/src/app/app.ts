import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { WindowBootService } from './core/window-boot';

// The window's root. For now a plain page saying which window this is; the screens take its place later.
@Component({
  selector: 'app-root',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    <main class="shell">
      <h1 class="product">Velmar</h1>
      <p class="identity">
        Fenêtre <strong data-testid="window-label">{{ boot.label }}</strong>
        <span class="role" data-testid="window-role" [attr.data-role]="boot.isMain ? 'main' : 'extra'">
          {{ boot.isMain ? 'fenêtre principale' : 'fenêtre supplémentaire' }}
        </span>
      </p>
      @if (!boot.isMain) {
        <p class="boot">
          Profil d’ouverture :
          <strong data-testid="boot-profile" [attr.data-settled]="boot.settled()">{{ boot.profileId() ?? '' }}</strong>
          @if (boot.settled() && boot.profileId() === null) {
            <span class="none">aucun</span>
          }
        </p>
      }
    </main>
  `,
  styles: `
    .shell {
      display: grid;
      place-content: center;
      gap: 0.5rem;
      min-height: 100vh;
      text-align: center;
    }
    .product {
      margin: 0;
      font-size: 2rem;
      letter-spacing: 0.04em;
    }
    .identity,
    .boot {
      margin: 0;
    }
    .role,
    .none {
      opacity: 0.7;
    }
  `,
})
export class App {
  protected readonly boot = inject(WindowBootService);
}
