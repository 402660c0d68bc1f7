// A drag fed from one window reaches the real window under the pointer, in
// that window's own coordinates, computed from where X11 placed the windows.
import assert from 'node:assert/strict';

import { e2eSuite } from './harness/e2e.mjs';

const suite = e2eSuite(import.meta.url);

function contains(rect, point) {
  return rect.x <= point.x && point.x < rect.x + rect.width && rect.y <= point.y && point.y < rect.y + rect.height;
}

suite.test('drag_feed tells the window under the pointer, then lets it go', async (app) => {
  assert.equal(await app.main.value('window_open', {}), 'w2');
  const w2 = await app.waitForWindow('w2');
  await app.main.recordEvents();
  await w2.recordEvents();

  // No window manager: main sits at the origin, w2 where the cascade put it.
  const mainRect = await app.main.rect();
  const w2Rect = await w2.rect();
  assert.deepEqual([mainRect.x, mainRect.y], [0, 0]);
  assert.deepEqual([w2Rect.x, w2Rect.y], [176, 146]);
  const mainScale = await app.main.exec(() => window.devicePixelRatio);
  const w2Scale = await w2.exec(() => window.devicePixelRatio);

  // Right of main, inside w2: where a drag leaving main's right edge goes.
  const pointer = { cx: 1250.5, cy: 400 };
  const screen = { x: mainRect.x + pointer.cx * mainScale, y: mainRect.y + pointer.cy * mainScale };
  assert.ok(contains(w2Rect, screen) && !contains(mainRect, screen), 'the chosen point is not over w2 alone');

  const text = '2 éléments';
  assert.equal(await app.main.value('drag_feed', { ...pointer, phase: 'move', text }), 'w2');
  assert.deepEqual(await w2.waitForEvents('flotte:drag-over'), [
    {
      name: 'flotte:drag-over',
      payload: { x: (screen.x - w2Rect.x) / w2Scale, y: (screen.y - w2Rect.y) / w2Scale, text },
    },
  ]);

  assert.equal(await app.main.value('drag_feed', { ...pointer, phase: 'cancel' }), null);
  assert.deepEqual(await w2.waitForEvents('flotte:drag-leave'), [{ name: 'flotte:drag-leave', payload: null }]);

  // Above w2 and right of main: over no window.
  assert.equal(await app.main.value('drag_feed', { cx: 1250, cy: 40, phase: 'move', text: null }), null);

  await app.flushEvents();
  const toW2 = (await w2.events()).filter((event) => event.name.startsWith('flotte:'));
  assert.deepEqual(
    toW2.map((event) => event.name),
    ['flotte:drag-over', 'flotte:drag-leave'],
    `w2 received ${JSON.stringify(toW2)}`,
  );
  const toMain = (await app.main.events()).filter((event) => event.name.startsWith('flotte:'));
  assert.deepEqual(toMain, [], `the calling window received drag events: ${JSON.stringify(toMain)}`);
});
