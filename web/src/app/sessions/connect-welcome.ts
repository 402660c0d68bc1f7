// The decor of the connect page: the welcome played once in the main window, and the slow glows behind the card.
import { ChangeDetectionStrategy, Component, input } from '@angular/core';
import { BrandMark } from '../core/brand-mark';
import type { IntroPhase } from './connect-intro';

@Component({
  selector: 'app-connect-welcome',
  imports: [BrandMark],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { '[attr.data-phase]': 'phase()' },
  template: `
    @if (!done()) {
      <div class="intro" aria-hidden="true" data-testid="connect-intro">
        <span class="intro-mark">
          @defer (on immediate) {
            <app-brand-mark plate />
          }
          Velmar
        </span>
        <p class="greeting">{{ greeting() }}</p>
        <p class="welcome">{{ welcome() }}</p>
      </div>
    }
    <div class="aurora" aria-hidden="true"><i></i><i></i><i></i></div>
  `,
  styles: `
    .intro {
      position: fixed;
      inset: 0;
      z-index: 50;
      display: grid;
      place-content: center;
      justify-items: center;
      gap: var(--space-sm);
      background: var(--bg);
      transition: opacity 0.6s ease;
    }
    :host([data-phase='dark']) .intro > * {
      opacity: 0;
    }
    .intro > * {
      transition:
        opacity 0.7s ease,
        transform 0.6s ease;
    }
    .intro-mark {
      display: inline-flex;
      align-items: center;
      gap: 0.3em;
      font-size: 44px;
      font-weight: 900;
      letter-spacing: 0.04em;
    }
    :host([data-phase='lit']) .greeting,
    :host([data-phase='lit']) .welcome {
      opacity: 0;
    }
    :host([data-phase='flying']) .intro {
      opacity: 0;
    }
    :host([data-phase='flying']) .intro-mark {
      transform: translateY(-30vh) scale(0.45);
    }
    .greeting {
      margin: 0;
      font-size: 20px;
    }
    .welcome {
      color: var(--text-muted);
    }
    .welcome {
      margin: 0;
    }
    .aurora {
      position: absolute;
      inset: 0;
      z-index: 0;
      overflow: hidden;
      pointer-events: none;
      transition: opacity 1s ease;
    }
    :host([data-phase='dark']) .aurora {
      opacity: 0;
    }
    .aurora i {
      position: absolute;
      width: 40vw;
      height: 40vw;
      border-radius: 50%;
      background: var(--accent);
      filter: blur(90px);
      opacity: 0.12;
      animation: drift 24s ease-in-out infinite alternate;
    }
    .aurora i:nth-child(1) {
      top: -10%;
      left: -10%;
    }
    .aurora i:nth-child(2) {
      right: -15%;
      bottom: -10%;
      animation-duration: 30s;
    }
    .aurora i:nth-child(3) {
      top: 40%;
      left: 40%;
      animation-duration: 36s;
      opacity: 0.07;
    }
    @keyframes drift {
      to {
        transform: translate(8vw, 6vh);
      }
    }
    @media (prefers-reduced-motion: reduce) {
      .aurora i {
        animation: none;
      }
    }
  `,
})
export class ConnectWelcome {
  readonly phase = input<IntroPhase>('ready');
  readonly done = input(true);
  readonly greeting = input('');
  readonly welcome = input('');
}
