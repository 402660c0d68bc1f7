// The panels one drawn dock holds, made from the registry: a panel is loaded and built the first time the layout
// holds it, then kept for the dock's life (the dock only moves its element between slots and the hangar), until its
// area takes it out of the registry.
import {
  DestroyRef,
  Injectable,
  Injector,
  PendingTasks,
  inject,
  signal,
  type ComponentRef,
  type ViewContainerRef,
} from '@angular/core';
import { I18nService } from '../../core/i18n/i18n.service';
import { ToastCenter } from '../../core/toasts/toast-center';
import { DOCK_PANEL, PanelRegistry, type PanelDescriptor } from '../panel-registry';
import { DockContext } from './dock-context';
import { panelLabelKey } from './dock-panels';

interface Built {
  readonly descriptor: PanelDescriptor;
  readonly ref: ComponentRef<unknown>;
}

@Injectable()
export class PanelViews {
  readonly #dock = inject(DockContext).dock;
  readonly #registry = inject(PanelRegistry);
  readonly #pending = inject(PendingTasks);
  readonly #toasts = inject(ToastCenter);
  readonly #i18n = inject(I18nService);
  readonly #built = signal<ReadonlyMap<string, Built>>(new Map());
  readonly #loading = new Map<string, PanelDescriptor>();
  /** A loader that failed is not tried again on every change of the layout. */
  readonly #failed = new WeakSet<PanelDescriptor>();
  #destroyed = false;

  /** The panels built so far, by id. */
  readonly built = this.#built.asReadonly();

  constructor() {
    inject(DestroyRef).onDestroy(() => {
      this.#destroyed = true;
      this.#loading.clear();
    });
  }

  /** The component drawing the panel, once built. */
  instance(panel: string): unknown {
    return this.#built().get(panel)?.ref.instance ?? null;
  }

  /** Builds into the outlet what the layout holds and the registry provides; drops what the registry let go. */
  follow(outlet: ViewContainerRef): void {
    const provided = this.#registry.panels();
    for (const [id, built] of this.#built()) {
      if (provided.get(id) !== built.descriptor) this.#drop(id);
    }
    const open = new Set(this.#dock.openPanels());
    for (const id of this.#dock.config.panels) {
      const descriptor = provided.get(id);
      if (!descriptor || !open.has(id) || this.#built().has(id)) continue;
      if (this.#loading.get(id) === descriptor || this.#failed.has(descriptor)) continue;
      void this.#build(id, descriptor, outlet);
    }
  }

  async #build(id: string, descriptor: PanelDescriptor, outlet: ViewContainerRef): Promise<void> {
    this.#loading.set(id, descriptor);
    const done = this.#pending.add();
    try {
      const type = await descriptor.load();
      if (this.#destroyed || this.#loading.get(id) !== descriptor || this.#registry.get(id) !== descriptor) return;
      const injector = Injector.create({ providers: [{ provide: DOCK_PANEL, useValue: id }], parent: outlet.injector });
      const ref = outlet.createComponent(type, { injector });
      (ref.location.nativeElement as HTMLElement).setAttribute('data-dock-panel', id);
      this.#built.update((map) => new Map([...map, [id, { descriptor, ref }]]));
    } catch (error) {
      this.#failed.add(descriptor);
      if (!this.#destroyed) {
        this.#toasts.error(this.#i18n.t('workbench.panels.loadFailed', { name: this.#i18n.t(panelLabelKey(id)) }), {
          detail: this.#i18n.errorText(error),
        });
      }
    } finally {
      if (this.#loading.get(id) === descriptor) this.#loading.delete(id);
      done();
    }
  }

  #drop(id: string): void {
    this.#built().get(id)?.ref.destroy();
    this.#built.update((map) => new Map([...map].filter(([key]) => key !== id)));
  }
}
