// Hosts one tab: it provides the tab's own services (so each tab has its own remote session and listing) and shows
// the connect page until the session is settled.
import { ChangeDetectionStrategy, Component, DestroyRef, Injector, OnInit, inject, input } from '@angular/core';
import { TAB_SESSION_ID } from '../core/session-scope';
import { ConnectPage } from './connect-page';
import { RemoteSession } from './remote-session';
import { SessionWorkspace } from './session-workspace';
import { TabSession } from './tab-session';

@Component({
  selector: 'app-tab-host',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ConnectPage, SessionWorkspace],
  providers: [RemoteSession, { provide: TAB_SESSION_ID, useFactory: () => inject(TabHost).session().id }],
  host: { '[attr.data-session]': 'session().id' },
  template: `
    @if (session().settled()) {
      <app-session-workspace />
    } @else {
      <app-connect-page />
    }
  `,
  styles: `
    :host {
      display: block;
      min-width: 0;
      height: 100%;
    }
  `,
})
export class TabHost implements OnInit {
  readonly session = input.required<TabSession>();
  readonly #injector = inject(Injector);
  readonly #destroyRef = inject(DestroyRef);

  ngOnInit(): void {
    // Created here, once the input is known: the session id comes from it.
    const detach = this.session().attach(this.#injector.get(RemoteSession), this.#injector);
    this.#destroyRef.onDestroy(detach);
  }
}
