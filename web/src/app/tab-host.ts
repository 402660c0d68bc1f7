// Hosts one tab: it provides the tab's own services (remote session, transfer queue, tree, …; the explorer reaches
// them through the tab session) and shows the connect page until the session is settled. The services only the
// explorer side asks for come later, in their own chunk (`tab-tools.ts`), in an injector below this one.
import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  Injector,
  OnInit,
  inject,
  input,
  type DestroyableInjector,
} from '@angular/core';
import { TAB_SESSION_ID } from './core/session-scope';
import { ConnectPage } from './sessions/connect-page';
import { RemoteSession } from './sessions/remote-session';
import { RemoteTrash } from './sessions/remote-trash';
import { PermissionsState } from './explorer/files/permissions-state';
import { TransferQueue } from './explorer/actions/transfer-queue';
import { TabSession } from './sessions/tab-session';
import { REMOTE_EDITOR } from './sessions/remote-editor';
import { RemoteEditTracker } from './tools/edit/remote-edit-tracker';
import { TabTools } from './tab-tools-loader';

@Component({
  selector: 'app-tab-host',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ConnectPage],
  providers: [
    RemoteSession,
    RemoteTrash,
    PermissionsState,
    TransferQueue,
    RemoteEditTracker,
    { provide: REMOTE_EDITOR, useExisting: RemoteEditTracker },
    { provide: TAB_SESSION_ID, useFactory: () => inject(TabHost).session().id },
  ],
  host: { '[attr.data-session]': 'session().id' },
  template: `
    @if (!session().settled()) {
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
  readonly #tools = inject(TabTools);

  ngOnInit(): void {
    // Created here, once the input is known: the session id comes from it.
    const session = this.session();
    const remote = this.#injector.get(RemoteSession);
    const detach = session.attach(remote, this.#injector);
    // Made now, not when a panel first looks: it restores the tab's stored list and follows its leave handlers.
    this.#injector.get(TransferQueue);
    // Made now too: it purges each listed folder's old trash entries, whether or not anything was trashed yet.
    this.#injector.get(RemoteTrash);
    // Made now as well: the tab's close has to stop whatever it edits, and only the tracker knows.
    this.#injector.get(RemoteEditTracker);
    // The explorer side's services, once their chunk is here: the tab then reaches everything through their injector.
    let tools: DestroyableInjector | null = null;
    const cancel = this.#tools.whenLoaded((providers) => {
      tools = Injector.create({ providers: [...providers], parent: this.#injector, name: `tab ${session.id}` });
      session.attach(remote, tools);
    });
    this.#destroyRef.onDestroy(() => {
      cancel();
      detach();
      tools?.destroy();
    });
  }
}
