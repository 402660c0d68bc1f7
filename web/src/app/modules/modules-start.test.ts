// The area's providers: the panel and the palette source in every window, the host loaded and started only in main.
import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';
import { installFakeHost } from '../../testing/fake-host';
import { waitForState } from '../../testing/wait-for-state';
import { PanelRegistry } from '../workbench/panel-registry';
import { ModuleCatalog } from './module-catalog';
import { provideModules } from './modules-start';

describe('the modules area in a window', () => {
  for (const label of ['main', 'w2']) {
    it(`registers the Modules panel in ${label}, and lists modules to run them only in main`, async () => {
      const fake = installFakeHost((cmd) => (cmd === 'modules_list' ? [] : null), label);
      TestBed.configureTestingModule({ providers: [provideModules()] });
      expect(TestBed.inject(PanelRegistry).get('modules')?.icon).toBe('layout-grid');
      if (label === 'main') {
        await waitForState(() => expect(fake.callsTo('modules_list').length).toBe(1));
      } else {
        // Another window lists only when asked (its settings tab), and never starts the host: once the host's chunk
        // is in, a host started at boot would have listed before this refresh.
        await import('./module-host');
        await TestBed.inject(ModuleCatalog).refresh();
        expect(fake.callsTo('modules_list').length).toBe(1);
      }
    });
  }
});
