// The README's screenshots, from the real window against the test servers: the explorer connected over SFTP with
// the terminal open, in French and in English, at the harness's 1280×800. Run through docs/screenshots.sh.
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

import { e2eSuite } from "../tests/e2e/harness/e2e.mjs";
import { connectByKey, remoteFolder, sshdSkip } from "../tests/e2e/harness/server-fixtures.mjs";
import { clickInPage, el, walkTo } from "../tests/e2e/harness/page-driver.mjs";

const suite = e2eSuite(import.meta.url);
const docs = dirname(fileURLToPath(import.meta.url));

function sampleFolder() {
  const dir = remoteFolder(process.env.VELMAR_SSH_KEY_USER, "sites", {
    "README.md": "# Sites\n",
    "deploy.sh": "#!/bin/sh\necho deploy\n",
    "nginx.conf": "server { listen 80; }\n",
    "backup/2026-12-01.tar.gz": "",
    "logs/access.log": "GET / 200\n",
    "www/index.html": "<!doctype html>\n",
  });
  execFileSync("chmod", ["755", join(dir, "deploy.sh")]);
  return dir;
}

async function switchToEnglish(app) {
  await app.main.exec(() => document.activeElement?.blur());
  await app.browser.keys(["Control", ","]);
  await el(app, '[data-testid="settings-panel"]');
  await clickInPage(app.main, '[data-tab="about"]');
  await clickInPage(app.main, '[data-testid="settings-language"] [data-value="en"]');
  await app.browser.waitUntil(async () => (await app.main.testIdText("settings-tab-title")) === "About", {
    timeout: 30000,
    timeoutMsg: "the settings did not switch to English",
  });
  await app.browser.keys("Escape");
}

for (const language of ["fr", "en"]) {
  suite.test(
    `screenshot-${language}`,
    async (app) => {
      const dir = sampleFolder();
      writeFileSync(join(app.dirs.home, "notes.txt"), "");
      mkdirSync(join(app.dirs.home, "projects"), { recursive: true });
      // The whole screen, so that the capture is the window and nothing beside it.
      await app.browser.setWindowRect(0, 0, 1280, 800);
      if (language === "en") await switchToEnglish(app);
      await connectByKey(app);
      await walkTo(app, dir);
      await (await el(app, '[data-dock-tab="terminal"]')).click();
      await el(app, '[data-dock-panel="terminal"] [data-testid="terminal-pane"]');
      await app.main.exec(() => document.activeElement?.blur());
      // Two frames, so that the last layout is painted before the capture.
      await app.main.exec(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done()))));
      const shot = await app.saveScreenshot(`screenshot-${language}`);
      copyFileSync(shot, join(docs, `screenshot-${language}.png`));
    },
    { skip: sshdSkip },
  );
}
