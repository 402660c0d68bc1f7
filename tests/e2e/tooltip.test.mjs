// A dialog that opens while the pointer rests on a titled control: the control's native label does not stay drawn
// over the dialog; nor does a listing row's label once a navigation has replaced the row.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';

import { e2eSuite } from './harness/e2e.mjs';
import { connectPage, el, serverPath, serverRow, walkTo } from './harness/page-driver.mjs';
import { connectByKey, sshdSkip } from './harness/server-fixtures.mjs';

const suite = e2eSuite(import.meta.url);

const x11 = (display, tool, args) => execFileSync(tool, ['-display', display, ...args], { encoding: 'utf8' });

/** Whether a tooltip window is mapped on the display (GTK marks its tooltip windows with their window type). */
function tooltipShown(display) {
  const ids = x11(display, 'xwininfo', ['-root', '-children']).match(/^\s+0x[0-9a-f]+/gm) ?? [];
  return ids.some((id) => {
    const window = id.trim();
    if (!x11(display, 'xwininfo', ['-id', window]).includes('Map State: IsViewable')) return false;
    return x11(display, 'xprop', ['-id', window, '_NET_WM_WINDOW_TYPE']).includes('_NET_WM_WINDOW_TYPE_TOOLTIP');
  });
}

/** The pointer brought to rest on the point, until the window shows the label there. */
async function restPointer(app, point, failure) {
  await app.browser.performActions([
    {
      type: 'pointer',
      id: 'mouse',
      parameters: { pointerType: 'mouse' },
      actions: [
        { type: 'pointerMove', origin: 'viewport', x: point.x - 1, y: point.y, duration: 0 },
        { type: 'pointerMove', origin: 'viewport', x: point.x, y: point.y, duration: 20 },
      ],
    },
  ]);
  await app.browser.waitUntil(() => tooltipShown(app.display), { timeout: 45000, interval: 200, timeoutMsg: failure });
}

suite.test('the settings panel opened under a resting pointer hides the label it would wear', async (app) => {
  await connectPage(app);
  // The first titled control in view, where the pointer comes to rest.
  const point = await app.main.exec(() => {
    for (const element of document.querySelectorAll('[title]')) {
      const box = element.getBoundingClientRect();
      if (!element.title.trim() || box.width < 4 || box.height < 4 || element.closest('[inert], [hidden]')) continue;
      if (box.bottom > innerHeight || box.right > innerWidth || box.top < 0 || box.left < 0) continue;
      return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };
    }
    return null;
  });
  assert.ok(point, 'the connect page has a titled control in view');
  await restPointer(app, point, 'the control never showed its label');

  // Opened by the page itself, with no press or key that GTK would see: as when a question comes on its own.
  await app.main.exec(() =>
    document.dispatchEvent(new KeyboardEvent('keydown', { key: ',', code: 'Comma', ctrlKey: true, bubbles: true })),
  );
  await app.browser.waitUntil(
    () => app.main.exec(() => document.querySelector('[data-testid="settings-panel"]') !== null),
    { timeout: 45000, interval: 100, timeoutMsg: 'the settings panel did not open' },
  );
  await app.browser.waitUntil(() => !tooltipShown(app.display), {
    timeout: 45000,
    interval: 200,
    timeoutMsg: 'the label stayed drawn over the settings panel',
  });
});

suite.test(
  'a folder entered under a resting pointer takes away the label of the row that was there',
  async (app) => {
    await connectByKey(app);
    // From the root, its 'tmp' folder, which holds entries, is entered.
    await walkTo(app, '/');
    const row = serverRow('tmp');
    await el(app, row);
    const point = await app.main.exec((css) => {
      const name = document.querySelector(`${css} [title]`);
      name.scrollIntoView({ block: 'center' });
      const box = name.getBoundingClientRect();
      return { x: Math.round(box.left + Math.min(box.width / 2, 12)), y: Math.round(box.top + box.height / 2) };
    }, row);
    await restPointer(app, point, 'the row never showed its label');

    // A double-click that leaves the pointer where it was: another row comes under it.
    const press = [
      { type: 'pointerDown', button: 0 },
      { type: 'pointerUp', button: 0 },
    ];
    await app.browser.performActions([
      { type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [...press, ...press] },
    ]);
    await app.browser.waitUntil(async () => (await serverPath(app)) === '/tmp', {
      timeout: 45000,
      interval: 100,
      timeoutMsg: 'the folder was not entered',
    });
    await app.browser.waitUntil(() => !tooltipShown(app.display), {
      timeout: 45000,
      interval: 200,
      timeoutMsg: "the label of the row left behind stayed drawn over the folder's content",
    });
  },
  { skip: sshdSkip },
);
