// Git on the server in the real window, against the harness's sshd and real git: the server pane's chip shows the
// branch and the number of changes, and the git panel in the terminal's aside stages, commits, switches branches,
// pushes to a bare repository on the same server, makes a branch and publishes it (no upstream set by hand), deletes
// it, toasts git's reason for a refused push, marks in the history what is not pushed and discards a change after
// asking; git's own view agrees.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { e2eSuite } from "./harness/e2e.mjs";
import { connectByKey, gitAs, homeOf, remoteFolder, sshdSkip } from "./harness/server-fixtures.mjs";
import { answerDialog, click, clickInPage, el, errorToast, walkTo } from "./harness/page-driver.mjs";

const suite = e2eSuite(import.meta.url);
const env = process.env;
const PANEL = '[data-testid="git-panel"]';

async function waitFor(app, condition, message, timeout = 90000) {
  await app.browser.waitUntil(condition, { timeout, interval: 100, timeoutMsg: message });
}

const textIn = (app, selector) =>
  app.main.exec((css) => document.querySelector(css)?.textContent?.trim() ?? null, selector);

/** Clicks the panel's button once it is there and enabled: the panel runs one action at a time. */
async function press(app, selector, what) {
  await waitFor(
    app,
    async () => app.main.exec((css) => document.querySelector(css)?.disabled === false, selector),
    `${what}: the button did not become usable`,
  );
  await clickInPage(app.main, selector);
}

/** Until no action runs: the fetch button is disabled while one does. */
async function idle(app) {
  await waitFor(
    app,
    async () => app.main.exec((css) => document.querySelector(`${css} [data-testid="git-fetch"]`)?.disabled === false, PANEL),
    "an action did not end",
  );
}

/** The "Tout ajouter" of a group of the changes view. */
const stageGroup = (group) => `${PANEL} [data-git-group="${group}"] [data-testid="git-group-all"]`;

suite.test(
  "the chip shows the branch and the changes; the panel stages, commits, switches, pushes, makes and deletes a branch, says why a push is refused, marks what is not pushed and discards after asking; git agrees",
  async (app) => {
    const user = env.VELMAR_SSH_KEY_USER;
    const origin = remoteFolder(user, "e2e-origin.git");
    const repo = remoteFolder(user, "e2e-repo", { "README.md": "first\n" });
    gitAs(user, origin, "init", "-q", "--bare", "-b", "main");
    gitAs(user, repo, "init", "-q", "-b", "main");
    gitAs(user, repo, "config", "user.name", "E2E");
    gitAs(user, repo, "config", "user.email", "e2e@example.org");
    gitAs(user, repo, "add", "README.md");
    gitAs(user, repo, "commit", "-q", "-m", "first");
    gitAs(user, repo, "remote", "add", "origin", origin);
    gitAs(user, repo, "push", "-q", "-u", "origin", "main");
    gitAs(user, repo, "branch", "side");
    writeFileSync(join(repo, "README.md"), "first\nsecond\n");
    writeFileSync(join(repo, "notes.txt"), "new\n");
    execFileSync("chown", ["-R", `${user}:`, repo]);

    await connectByKey(app);
    await walkTo(app, repo);
    await waitFor(
      app,
      async () =>
        (await textIn(app, '[data-testid="git-chip-branch"]')) === "main" &&
        (await textIn(app, '[data-testid="git-chip-files"]')) === "· 2 fichiers",
      "the chip did not show main with two changes",
    );

    // The panel lives beside the terminal: open the terminal, then its chip.
    await (await el(app, '[data-dock-tab="terminal"]')).click();
    await el(app, '[data-dock-panel="terminal"] [data-testid="git-chip"]');
    await click(app, '[data-dock-panel="terminal"] [data-testid="git-chip"]');
    await el(app, `${PANEL} [data-testid="git-changes"]`);
    await waitFor(
      app,
      async () => (await app.main.exec((css) => document.querySelectorAll(`${css} [data-testid="git-file"]`).length, PANEL)) === 2,
      "the panel did not list the two changes",
    );

    // Stage each group, then commit with a message.
    const staged = () => gitAs(user, repo, "diff", "--cached", "--name-only").split("\n").filter(Boolean).sort();
    await press(app, stageGroup("modified"), "stage the changed file");
    await waitFor(app, async () => staged().join() === "README.md", "the changed file was not staged on the server");
    await press(app, stageGroup("untracked"), "stage the new file");
    await waitFor(app, async () => staged().join() === "README.md,notes.txt", "the new file was not staged");
    await app.main.exec((css) => {
      const field = document.querySelector(`${css} [data-testid="git-message"]`);
      field.value = "second from the panel";
      field.dispatchEvent(new Event("input", { bubbles: true }));
    }, PANEL);
    await press(app, `${PANEL} [data-testid="git-commit"]`, "commit");
    await waitFor(
      app,
      async () => gitAs(user, repo, "log", "-1", "--format=%s").trim() === "second from the panel",
      "the commit did not reach the repository",
    );
    assert.equal(gitAs(user, repo, "status", "--porcelain"), "");
    await waitFor(
      app,
      async () => (await textIn(app, '[data-testid="git-chip-files"]')) === null,
      "the chip still counts changes after the commit",
    );

    // Onto the other branch and back, from the branches view.
    await clickInPage(app.main, `${PANEL} [data-testid="git-view-branches"]`);
    await el(app, `${PANEL} [data-git-branch="side"]`);
    await idle(app);
    await clickInPage(app.main, `${PANEL} [data-git-branch="side"]`);
    await waitFor(
      app,
      async () => gitAs(user, repo, "symbolic-ref", "--short", "HEAD").trim() === "side",
      "the switch to side did not happen on the server",
    );
    await waitFor(
      app,
      async () => (await textIn(app, `${PANEL} [data-testid="git-branch"]`)) === "side",
      "the panel does not show the side branch",
    );
    // The list is read again after the switch; until then main is still the current branch, which a click keeps.
    await waitFor(
      app,
      async () => app.main.exec((css) => document.querySelector(`${css} [data-git-branch="main"][title]`) !== null, PANEL),
      "the branch list does not offer main",
    );
    await idle(app);
    await clickInPage(app.main, `${PANEL} [data-git-branch="main"]`);
    await waitFor(
      app,
      async () => gitAs(user, repo, "symbolic-ref", "--short", "HEAD").trim() === "main",
      "the switch back to main did not happen on the server",
    );

    // Push the commit to the bare repository.
    await press(app, `${PANEL} [data-testid="git-push"]`, "push");
    await waitFor(
      app,
      async () => gitAs(user, origin, "log", "-1", "--format=%s", "main").trim() === "second from the panel",
      "the push did not reach the bare repository",
    );
    await waitFor(
      app,
      async () => (await textIn(app, `${PANEL} [data-testid="git-push"]`)) === "↑0",
      "the panel still counts a commit to push",
    );

    // A branch made in the panel is checked out; back on main, it is deleted after its question.
    await app.main.exec((css) => {
      const field = document.querySelector(`${css} [data-testid="git-new-branch"]`);
      field.value = "topic";
      field.dispatchEvent(new Event("input", { bubbles: true }));
    }, PANEL);
    await press(app, `${PANEL} [data-testid="git-create-branch"]`, "create a branch");
    await waitFor(
      app,
      async () => gitAs(user, repo, "symbolic-ref", "--short", "HEAD").trim() === "topic",
      "the new branch was not checked out on the server",
    );
    // It follows no remote branch, as the server reports it: the panel offers to publish it, and publishing sets it.
    await waitFor(
      app,
      async () => (await textIn(app, `${PANEL} [data-testid="git-upstream"]`)) === "Pas de branche de suivi",
      "the new branch does not read as followed by nothing",
    );
    await press(app, `${PANEL} [data-testid="git-publish"]`, "publish the new branch");
    await waitFor(
      app,
      async () => gitAs(user, repo, "rev-parse", "--abbrev-ref", "topic@{upstream}").trim() === "origin/topic",
      "the publish did not set the branch's upstream on the server",
    );
    assert.equal(gitAs(user, origin, "rev-parse", "topic"), gitAs(user, repo, "rev-parse", "topic"));
    await waitFor(
      app,
      async () => /^origin\/topic ·/.test((await textIn(app, `${PANEL} [data-testid="git-upstream"]`)) ?? ""),
      "the panel does not show the upstream after publishing",
    );
    await waitFor(
      app,
      async () => app.main.exec((css) => document.querySelector(`${css} [data-git-branch="main"][title]`) !== null, PANEL),
      "the branch list does not offer main after the new branch",
    );
    await idle(app);
    await clickInPage(app.main, `${PANEL} [data-git-branch="main"]`);
    await waitFor(
      app,
      async () => gitAs(user, repo, "symbolic-ref", "--short", "HEAD").trim() === "main",
      "the switch back to main did not happen after the new branch",
    );
    const topicDelete = `${PANEL} [data-git-branch="topic"][title] [data-testid="git-branch-delete"]`;
    await press(app, topicDelete, "delete the branch");
    assert.match(await answerDialog(app, true), /topic/);
    await waitFor(
      app,
      async () => gitAs(user, repo, "branch", "--list", "topic").trim() === "",
      "the branch was not deleted on the server",
    );

    // A push the remote refuses, because another clone pushed first, toasts git's reason and changes nothing there.
    const other = remoteFolder(user, "e2e-other");
    execFileSync("runuser", ["-u", user, "--", "git", "clone", "-q", origin, other], { env: { ...env, HOME: homeOf(user), XDG_CONFIG_HOME: join(homeOf(user), ".config") } });
    gitAs(user, other, "config", "user.name", "Other");
    gitAs(user, other, "config", "user.email", "other@example.org");
    gitAs(user, other, "commit", "-q", "--allow-empty", "-m", "from the other clone");
    gitAs(user, other, "push", "-q", "origin", "main");
    writeFileSync(join(repo, "late.txt"), "late\n");
    execFileSync("chown", [`${user}:`, join(repo, "late.txt")]);
    gitAs(user, repo, "add", "late.txt");
    gitAs(user, repo, "commit", "-q", "-m", "late local commit");
    await clickInPage(app.main, `${PANEL} [data-testid="git-fetch"]`);
    await press(app, `${PANEL} [data-testid="git-push"]`, "the refused push");
    await waitFor(
      app,
      async () => /tirez d’abord, puis poussez/.test((await errorToast(app)) ?? ""),
      "the refused push did not toast git's reason",
    );
    assert.equal(gitAs(user, origin, "log", "-1", "--format=%s", "main").trim(), "from the other clone");

    // The history marks the commit the remote does not have.
    await clickInPage(app.main, `${PANEL} [data-testid="git-view-log"]`);
    await waitFor(
      app,
      async () => /late local commit[\s\S]*pas poussé/.test((await textIn(app, `${PANEL} [data-testid="git-log"]`)) ?? ""),
      "the history does not mark the local commit as not pushed",
    );

    // Discarding a change asks first, then the file is back as committed.
    writeFileSync(join(repo, "late.txt"), "changed\n");
    await clickInPage(app.main, `${PANEL} [data-testid="git-view-changes"]`);
    await idle(app);
    await clickInPage(app.main, `${PANEL} [data-testid="git-fetch"]`);
    const discard = `${PANEL} [data-git-path="late.txt"] [data-testid="git-discard"]`;
    await press(app, discard, "discard the change");
    assert.match(await answerDialog(app, true), /late\.txt/);
    await waitFor(app, async () => readFileSync(join(repo, "late.txt"), "utf8") === "late\n", "the change was not discarded");
  },
  { skip: sshdSkip, budgetMs: 300000 },
);
