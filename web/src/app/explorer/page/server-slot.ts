// The dock panels a tab's server pane sits in ("server", and "server2" beside it during a split). The explorer keeps
// one pane per tab and moves the displayed ones into these slots, so a pane outlives any change of the layout.
import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  Injectable,
  ViewEncapsulation,
  inject,
  signal,
} from '@angular/core';
import { DOCK_PANEL } from '../../workbench/panel-registry';

/** The slots built so far, by panel id. */
@Injectable({ providedIn: 'root' })
export class ServerSlots {
  readonly #slots = signal<ReadonlyMap<string, HTMLElement>>(new Map());
  readonly slots = this.#slots.asReadonly();

  add(panel: string, element: HTMLElement): () => void {
    this.#slots.update((map) => new Map([...map, [panel, element]]));
    return () => this.#slots.update((map) => new Map([...map].filter(([, known]) => known !== element)));
  }
}

@Component({
  selector: 'app-server-slot',
  changeDetection: ChangeDetectionStrategy.OnPush,
  // The pane it holds is moved in by the explorer, not drawn by this template.
  encapsulation: ViewEncapsulation.None,
  template: '',
  styles: `
    app-server-slot {
      display: flex;
      flex-direction: column;
    }
    app-server-slot > * {
      flex: 1;
      min-height: 0;
    }
  `,
})
export class ServerSlot {
  constructor() {
    const element = inject<ElementRef<HTMLElement>>(ElementRef).nativeElement;
    inject(DestroyRef).onDestroy(inject(ServerSlots).add(inject(DOCK_PANEL), element));
  }
}
