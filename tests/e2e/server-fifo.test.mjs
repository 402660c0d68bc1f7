// A named pipe on the server, in the real window against the harness's real sshd: double-clicked in the server pane
// it is refused at once with its reason (its open would block the server's SFTP session, and every later request of
// the connection with it), and the same connection goes on listing.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { rmSync } from "node:fs";
import { join } from "node:path";

import { e2eSuite } from "./harness/e2e.mjs";
import { connectByKey, remoteFolder, sshdSkip } from "./harness/server-fixtures.mjs";
import { el, endClickRun, serverRow, textOf, walkTo } from "./harness/page-driver.mjs";

const suite = e2eSuite(import.meta.url);
const env = process.env;

suite.test(
  "a FIFO double-clicked in the server pane is refused with its reason, and the next listing answers",
  async (app) => {
    const dir = remoteFolder(env.VELMAR_SSH_KEY_USER, "e2e-fifo", { "sub/inside.txt": "inside\n" });
    execFileSync("mkfifo", [join(dir, "pipe")]);
    execFileSync("chown", [`${env.VELMAR_SSH_KEY_USER}:`, join(dir, "pipe")]);
    await connectByKey(app);
    await walkTo(app, dir);

    await endClickRun(app);
    await (await el(app, serverRow("pipe"))).doubleClick();
    const shown = await textOf(app, '[data-dock-panel="preview"] [data-testid="preview-error"]');
    assert.equal(
      shown,
      `Lecture impossible. Ouverture de ${dir}/pipe impossible : ce n'est pas un fichier ordinaire (tube nommé)`,
    );

    // The same connection answers the next listing.
    await endClickRun(app);
    await (await el(app, serverRow("sub"))).doubleClick();
    await el(app, serverRow("inside.txt"));
    rmSync(dir, { recursive: true, force: true });
  },
  { skip: sshdSkip },
);
