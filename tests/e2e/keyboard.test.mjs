// The keyboard in the real window, with real key presses against the harness's sshd: a new host key is trusted
// with Enter alone; from the terminal, mod+K opens the palette and Shift+Escape leaves for the server listing;
// mod+` goes back into the terminal; the shortcut sheet lists these keys.
import assert from "node:assert/strict";

import { e2eSuite } from "./harness/e2e.mjs";
import { connectByKey, sshdSkip } from "./harness/server-fixtures.mjs";
import { connectedId, el, fillForm, pressKeys, submit, textOf, trustedHome } from "./harness/page-driver.mjs";

const suite = e2eSuite(import.meta.url);
const env = process.env;
const PANE = '[data-dock-panel="terminal"] [data-testid="terminal-pane"]';

async function waitFor(app, condition, message) {
  await app.browser.waitUntil(condition, { timeout: 45000, interval: 100, timeoutMsg: message });
}

/** Where the focus is: in a terminal, in the palette's field, in a server listing, or the focused element's tag. */
function focusIn(app) {
  return app.main.exec(() => {
    const active = document.activeElement;
    if (active?.closest(".xterm")) return "terminal";
    if (active?.matches('[data-testid="palette-field"]')) return "palette";
    if (active?.matches('[data-testid="server-list"]')) return "server-list";
    if (active?.closest('app-dialog-host [role="dialog"]')) return `dialog:${active.textContent.trim()}`;
    return active?.tagName.toLowerCase() ?? null;
  });
}

suite.test(
  "Enter alone trusts a new host key: the question's default button has the focus",
  async (app) => {
    await trustedHome(app);
    await fillForm(app, {
      user: env.VELMAR_SSH_KEY_USER,
      port: Number(env.VELMAR_SSHD_PORT),
      auth: "key",
      keyPath: env.VELMAR_SSHD_CLIENT_KEY_ED25519,
    });
    await submit(app);
    const question = await textOf(app, 'app-dialog-host [role="dialog"]');
    assert.match(question, new RegExp(env.VELMAR_SSHD_HOST_KEY_FINGERPRINT.replace(/[+/]/g, "\\$&")));
    await waitFor(app, async () => (await focusIn(app))?.startsWith("dialog:"), "nothing in the question has the focus");
    const focused = await focusIn(app);
    await app.browser.keys("Enter");
    await connectedId(app);
    assert.equal(
      await app.main.exec(() => document.querySelector('app-dialog-host [role="dialog"]')),
      null,
      `the question stayed (the focus was on ${focused})`,
    );
  },
  { skip: sshdSkip },
);

suite.test(
  "from the terminal mod+K opens the palette and Shift+Escape leaves; mod+` goes back; the sheet lists them",
  async (app) => {
    await connectByKey(app);
    await app.main.exec(() => document.activeElement?.blur());
    await pressKeys(app, { key: "`", ctrlKey: true });
    await el(app, `${PANE} .xterm-screen`);
    await waitFor(app, async () => (await focusIn(app)) === "terminal", "mod+` did not put the focus in the terminal");

    await pressKeys(app, { key: "k", ctrlKey: true });
    await waitFor(app, async () => (await focusIn(app)) === "palette", "mod+K from the terminal did not open the palette");
    await app.browser.keys("Escape");
    await waitFor(app, async () => (await focusIn(app)) === "terminal", "closing the palette did not give the terminal back");

    await pressKeys(app, { key: "Escape", shiftKey: true });
    await waitFor(app, async () => (await focusIn(app)) === "server-list", "Shift+Escape did not leave the terminal");
    // The way back by keys.
    await pressKeys(app, { key: "`", ctrlKey: true });
    await waitFor(app, async () => (await focusIn(app)) === "terminal", "mod+` did not go back into the terminal");

    await app.main.exec(() => document.activeElement?.blur());
    await pressKeys(app, { key: "/", ctrlKey: true });
    const sheet = await textOf(app, '[data-testid="shortcuts-sheet"]');
    for (const label of ["Ouvrir le terminal", "Aller à un chemin", "Quitter le terminal"]) {
      assert.ok(sheet.includes(label), `the sheet does not list "${label}"`);
    }
  },
  { skip: sshdSkip },
);

suite.test(
  "mod+shift+g opens the palette on the root path",
  async (app) => {
    await connectByKey(app);
    await app.main.exec(() => document.activeElement?.blur());
    await pressKeys(app, { key: "G", ctrlKey: true, shiftKey: true });
    await waitFor(app, async () => (await focusIn(app)) === "palette", "mod+shift+g did not open the palette");
    assert.equal(await app.main.exec(() => document.querySelector('[data-testid="palette-field"]').value), "/");
  },
  { skip: sshdSkip },
);
