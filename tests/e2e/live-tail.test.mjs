// Following a server file live in the real window against the harness's real sshd: "Suivre en direct" on a file of
// the server pane opens the logs panel on its last lines, lines appended on the server appear, and the follow stops
// and resumes from the bar.
import { appendFileSync } from "node:fs";
import { join } from "node:path";

import { e2eSuite } from "./harness/e2e.mjs";
import { connectByKey, remoteFolder, sshdSkip } from "./harness/server-fixtures.mjs";
import { chooseMenuItem, click, el, serverRow, walkTo } from "./harness/page-driver.mjs";

const suite = e2eSuite(import.meta.url);
const env = process.env;
const PANE = '[data-testid="log-pane"]';

async function waitFor(app, condition, message, timeout = 45000) {
  await app.browser.waitUntil(condition, { timeout, interval: 100, timeoutMsg: message });
}

const shownLines = (app) =>
  app.main.exec(
    (pane) => [...document.querySelectorAll(`${pane} [data-testid="log-line"]`)].map((line) => line.textContent),
    PANE,
  );

suite.test(
  "Suivre en direct shows a server file's last lines, then the lines appended to it; the follow stops and resumes",
  async (app) => {
    const lines = Array.from({ length: 300 }, (_, i) => `line ${i + 1}`);
    const dir = remoteFolder(env.VELMAR_SSH_KEY_USER, "e2e-live-tail", { "app.log": lines.join("\n") + "\n" });
    await connectByKey(app);
    await walkTo(app, dir);
    await (await el(app, serverRow("app.log"))).click({ button: "right" });
    await chooseMenuItem(app, "Suivre en direct");
    await el(app, `${PANE} [data-testid="log-stop"]`);
    await waitFor(app, async () => (await shownLines(app)).at(-1) === "line 300", "the file's last lines did not show");
    const first = await shownLines(app);
    if (first[0] !== "line 101" || first.length !== 200) throw new Error(`not the last 200 lines: ${first[0]} …`);

    appendFileSync(join(dir, "app.log"), "appended on the server\n");
    await waitFor(
      app,
      async () => (await shownLines(app)).at(-1) === "appended on the server",
      "the appended line did not show",
    );

    await click(app, `${PANE} [data-testid="log-stop"]`);
    await el(app, `${PANE} [data-testid="log-resume"]`);
    appendFileSync(join(dir, "app.log"), "while stopped\n");
    await click(app, `${PANE} [data-testid="log-resume"]`);
    await el(app, `${PANE} [data-testid="log-stop"]`);
    await waitFor(app, async () => (await shownLines(app)).at(-1) === "while stopped", "the resumed follow is stale");
  },
  { skip: sshdSkip, budgetMs: 150000 },
);
