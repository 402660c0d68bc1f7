// Driving the page in the real window the way a user does: the connect form, clicks, keys, dialogs and the texts
// the page shows. Values are set and announced as typed input: typing key by key through the driver costs seconds
// per field.
import { mkdirSync } from "node:fs";
import { join } from "node:path";

export async function el(app, selector) {
  const element = await app.browser.$(selector);
  await element.waitForDisplayed({ timeout: 45000 });
  return element;
}

/** The connect page of the focused tab, once the welcome has gone. */
export async function connectPage(app) {
  await app.main.select();
  await el(app, '[data-testid="connect-host"] input');
  await app.browser.waitUntil(
    async () => !(await (await app.browser.$('[data-testid="connect-intro"]')).isExisting()),
    { timeout: 45000, timeoutMsg: "the welcome did not end" },
  );
}

// Typing key by key through the driver costs seconds per field: the value is set and announced as typed input.
export async function type(app, testId, value) {
  const selector = `[data-testid="${testId}"] input`;
  await el(app, selector);
  await fillInput(app.main, selector, value);
}

/** The value of the field in the window's page set and announced as typed input. */
export function fillInput(win, selector, value) {
  return win.exec(
    (found, text) => {
      const input = document.querySelector(found);
      input.value = text;
      input.dispatchEvent(new Event("input", { bubbles: true }));
    },
    selector,
    value,
  );
}

/** The folder the focused server pane shows: its breadcrumb's current item. */
export async function serverPath(app) {
  return app.main.exec(() => {
    const pane = [...document.querySelectorAll("[data-session-pane]")].find((element) => element.offsetParent !== null);
    return pane?.querySelector('[data-testid="server-crumb"][disabled]')?.getAttribute("data-crumb") ?? null;
  });
}

/** The server pane shown in the main slot (the other tabs' panes wait hidden elsewhere). */
export const SHOWN_PANE = '[data-dock-panel="server"] [data-session-pane]';

/** A row of the server pane shown, by its entry's name. */
export function serverRow(name) {
  return `${SHOWN_PANE} [data-testid="server-row"][data-entry="${name}"]`;
}

// GTK counts clicks closer than its double-click time (400 ms by default) and distance as one run: a double-click
// right after another click would be read as a third and fourth click. This wait is the end of that run, a time
// the toolkit defines, not a guess at how long the page takes: a slower machine only makes the gap longer.
const CLICK_RUN_MS = 600;

/** Lets the toolkit's click run end, so that the next click starts a new one. */
export async function endClickRun(app) {
  await app.browser.pause(CLICK_RUN_MS);
}

/** Opens each folder of the path in turn from the root, the way a user double-clicks down to it. */
export async function walkTo(app, path) {
  await app.browser.waitUntil(async () => (await serverPath(app)) !== null, { timeout: 45000 });
  if ((await serverPath(app)) !== "/") {
    await click(app, `${SHOWN_PANE} [data-testid="server-crumb"][data-crumb="/"]`);
    await app.browser.waitUntil(async () => (await serverPath(app)) === "/", {
      timeout: 45000,
      timeoutMsg: "/ did not open",
    });
  }
  let here = "";
  for (const name of path.split("/").filter(Boolean)) {
    here += `/${name}`;
    await endClickRun(app);
    await el(app, serverRow(name));
    // A row below the fold is brought to the middle first and left a frame to settle: the list draws only the rows
    // in view, so a double-click that scrolls as it lands can meet a row redrawn under it.
    await app.main.exec(async (selector) => {
      document.querySelector(selector)?.scrollIntoView({ block: "center" });
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    }, serverRow(name));
    await (await el(app, serverRow(name))).doubleClick();
    await app.browser.waitUntil(async () => (await serverPath(app)) === here, {
      timeout: 45000,
      timeoutMsg: `${here} did not open`,
    });
  }
}

// The modifiers of a key press, as WebDriver names their keys.
const MODIFIER_KEYS = [
  ["ctrlKey", "Control"],
  ["shiftKey", "Shift"],
  ["altKey", "Alt"],
  ["metaKey", "Meta"],
];

/**
 * A key press through WebDriver's key actions, as the user's keyboard makes it: the modifiers held, the key pressed,
 * all released. It goes to the element that has the focus, as a real press does.
 */
export async function pressKeys(app, { key, ...modifiers }) {
  await app.main.select();
  const held = MODIFIER_KEYS.filter(([flag]) => modifiers[flag]).map(([, name]) => name);
  await app.browser.keys([...held, key]);
}

/** Chooses the context menu's item whose text holds the label. */
export async function chooseMenuItem(app, label) {
  await el(app, 'app-context-menu [role="menu"]');
  const found = await app.main.exec((wanted) => {
    const item = [...document.querySelectorAll('app-context-menu [role="menuitem"]')].find((candidate) =>
      candidate.textContent.includes(wanted),
    );
    item?.click();
    return item !== undefined;
  }, label);
  if (!found) throw new Error(`no menu item "${label}"`);
}

export async function click(app, selector) {
  await (await el(app, selector)).click();
}

/**
 * Presses a tool of a header row: the tool itself while the row shows it, else its entry in the row's "…" menu, where
 * a row short of room puts the tools that do not fit. Real clicks both: a copy to the clipboard needs the user's gesture.
 */
export async function pressTool(app, selector) {
  await app.main.select();
  await app.browser.waitUntil(() => app.browser.execute((css) => document.querySelector(css) !== null, selector), {
    timeout: 45000,
    timeoutMsg: `no ${selector}`,
  });
  const label = await app.main.exec((css) => {
    const tool = document.querySelector(css);
    if (getComputedStyle(tool).display !== "none") return null;
    document.querySelector("[data-e2e-more]")?.removeAttribute("data-e2e-more");
    tool.parentElement.querySelector(':scope > [data-testid="overflow-more"]').setAttribute("data-e2e-more", "");
    return (tool.getAttribute("aria-label") || tool.textContent || tool.title).trim();
  }, selector);
  if (label === null) {
    await click(app, selector);
    return;
  }
  await click(app, "[data-e2e-more]");
  await el(app, 'app-context-menu [role="menu"]');
  const index = await app.main.exec(
    (wanted) => [...document.querySelectorAll('app-context-menu [role="menuitem"]')].findIndex((item) => item.textContent.includes(wanted)),
    label,
  );
  if (index < 0) throw new Error(`no menu item "${label}"`);
  await (await app.browser.$$('app-context-menu [role="menuitem"]'))[index].click();
}

/** Clicks the element from inside the window's page (app.main or another window); fails at once when none matches. */
export function clickInPage(win, selector) {
  return win.exec((css) => {
    const element = document.querySelector(css);
    if (!element) throw new Error(`nothing matches ${css}`);
    element.click();
  }, selector);
}

export async function fillForm(
  app,
  { host = "127.0.0.1", user, port: formPort, auth, secret = "", keyPath = null, name = null },
) {
  await connectPage(app);
  await type(app, "connect-host", host);
  await type(app, "connect-user", user);
  await type(app, "connect-port", String(formPort));
  await click(app, `[role="radiogroup"] [data-value="${auth}"]`);
  if (secret !== "") await type(app, auth === "key" ? "connect-passphrase" : "connect-password", secret);
  if (keyPath !== null) {
    await click(app, '[data-testid="connect-advanced"]');
    await type(app, "advanced-sheet", keyPath);
  }
  if (name !== null) {
    await click(app, '[data-testid="connect-ask-name"]');
    await type(app, "connect-profile-name", name);
  }
}

export async function submit(app) {
  await click(app, '[data-testid="connect-submit"] button');
}

/** Answers the open yes/no question; returns its text. */
export async function answerDialog(app, confirm) {
  const dialog = await el(app, 'app-dialog-host [role="dialog"]');
  const text = await dialog.getText();
  const buttons = await dialog.$$("app-button button");
  await buttons[confirm ? buttons.length - 1 : 0].click();
  return text;
}

/** The trimmed text of the element, once it exists and has some (read from the page, not through the driver). */
export async function textOf(app, selector, timeout = 45000) {
  await app.main.select();
  let text = "";
  await app.browser.waitUntil(
    async () => {
      text = await app.browser.execute((found) => document.querySelector(found)?.textContent?.trim() ?? "", selector);
      return text !== "";
    },
    { timeout, interval: 100, timeoutMsg: `no text in ${selector}` },
  );
  return text;
}

/** The connection id the status bar shows once the focused tab is settled. */
export async function connectedId(app) {
  return textOf(app, '[data-testid="status-connection"]');
}

export async function errorToast(app) {
  return textOf(app, "app-toast-host");
}

export async function trustedHome(app) {
  mkdirSync(join(app.dirs.home, ".ssh"), { recursive: true });
}

/** Drags with the main button from the centre of one element to the centre of another, a step per frame. */
export async function dragBetween(app, fromSelector, toSelector) {
  await app.main.exec(
    async (from, to) => {
      const source = document.querySelector(from);
      const target = document.querySelector(to);
      const a = source.getBoundingClientRect();
      const b = target.getBoundingClientRect();
      const at = (x, y) => ({
        bubbles: true,
        button: 0,
        buttons: 1,
        pointerId: 1,
        isPrimary: true,
        clientX: x,
        clientY: y,
      });
      const x0 = a.left + a.width / 2;
      const y0 = a.top + a.height / 2;
      const x1 = b.left + b.width / 2;
      const y1 = b.top + b.height / 2;
      source.dispatchEvent(new PointerEvent("pointerdown", at(x0, y0)));
      for (let step = 1; step <= 12; step++) {
        const x = x0 + ((x1 - x0) * step) / 12;
        const y = y0 + ((y1 - y0) * step) / 12;
        document.elementFromPoint(x, y)?.dispatchEvent(new PointerEvent("pointermove", at(x, y)));
        await new Promise((resolve) => requestAnimationFrame(resolve));
      }
      document.elementFromPoint(x1, y1)?.dispatchEvent(new PointerEvent("pointerup", at(x1, y1)));
    },
    fromSelector,
    toSelector,
  );
}

/** Presses the main button at a point of the viewport, moves by (dx, dy) in a few steps and lets go. */
export async function dragFrom(app, { x, y }, dx, dy) {
  const steps = [1, 2, 3, 4].map((step) => ({
    type: "pointerMove",
    origin: "viewport",
    x: x + Math.round((dx * step) / 4),
    y: y + Math.round((dy * step) / 4),
    duration: 50,
  }));
  await app.browser.performActions([
    {
      type: "pointer",
      id: "mouse",
      parameters: { pointerType: "mouse" },
      actions: [
        { type: "pointerMove", origin: "viewport", x, y, duration: 0 },
        { type: "pointerMove", origin: "viewport", x: x + 1, y, duration: 20 },
        { type: "pointerDown", button: 0 },
        ...steps,
        { type: "pointerUp", button: 0 },
      ],
    },
  ]);
  await app.browser.releaseActions();
}

/**
 * Pastes `text` into the terminal of the pane `pane` (a selector). Key actions sent one character at a time lose
 * some of them (a doubled letter, a space) in the web view, which a paste cannot.
 */
export async function pasteIntoTerminal(app, pane, text) {
  await el(app, `${pane} [data-testid="terminal-screen"]`);
  // Focused from the page rather than by a click, which a toast drawn over the screen would take.
  await app.main.exec(
    (where, line) => {
      const area = document.querySelector(`${where} .xterm-helper-textarea`);
      area.focus();
      const data = new DataTransfer();
      data.setData("text/plain", line);
      area.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
    },
    pane,
    text,
  );
}
