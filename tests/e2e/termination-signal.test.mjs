// SIGTERM and SIGINT with a live SSH connection: the program ends the ordinary way, so the server is told goodbye
// (an SSH disconnect with reason 11, "by application") and the cache of external-edit copies is removed.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { e2eSuite } from "./harness/e2e.mjs";
import { waitForExit, waitUntil } from "./harness/processes.mjs";
import { sshdSkip } from "./harness/server-fixtures.mjs";

// The server's log is read for this run's disconnect: no other file may connect meanwhile.
const suite = e2eSuite(import.meta.url, { alone: true });
const env = process.env;

for (const signal of ["SIGTERM", "SIGINT"]) {
  suite.test(
    `${signal} with a live connection closes it with the server and removes the edits cache`,
    async (app) => {
      const connected = await app.main.call("sftp_connect", {
        host: "127.0.0.1",
        port: Number(env.VELMAR_SSHD_PORT),
        user: env.VELMAR_SSH_KEY_USER,
        keyPath: env.VELMAR_SSHD_CLIENT_KEY_ED25519,
        acceptNewKey: env.VELMAR_SSHD_HOST_KEY_FINGERPRINT,
      });
      assert.equal(connected.ok, true, connected.error);
      // Made after the start, which clears the cache too.
      const edits = join(app.dirs.cache, "com.quorv.velmar", "edits");
      mkdirSync(join(edits, "session-1"), { recursive: true });
      writeFileSync(join(edits, "session-1", "notes.txt"), "a copy being edited\n");

      const logBefore = statSync(env.VELMAR_SSHD_LOG).size;
      process.kill(app.program.pid, signal);
      assert.ok(await waitForExit(app.program, 60000), `the program did not end after ${signal}`);
      const logged = () => readFileSync(env.VELMAR_SSHD_LOG).subarray(logBefore).toString("utf8");
      // sshd may write the line a moment after the program is gone.
      await waitUntil(() => /Received disconnect from 127\.0\.0\.1 port \d+:11:/.test(logged()), {
        timeoutMs: 30000,
        message: () => `the server saw no disconnect by the application:\n${logged()}`,
      });
      assert.ok(!existsSync(edits), "the edits cache outlived the exit");
    },
    { skip: sshdSkip },
  );
}
