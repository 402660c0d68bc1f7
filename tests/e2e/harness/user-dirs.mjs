// A fresh home and XDG folders for one program run, so runs share no state
// (web storage, stored settings, logs) with each other or with the user.
import { chmodSync, mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { removeDir, trackDir } from './processes.mjs';

const OPENER_ID = 'velmar-e2e-opener.desktop';

// The desktop's default handler for web and mail links is replaced by a
// script that only writes the address down: a test that reaches the opener
// never starts a real browser, and can check what was opened.
function installRecordingOpener(root, dataHome, configHome) {
  const openedLog = join(root, 'opened-urls.txt');
  const script = join(root, 'record-opened-url.sh');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${openedLog}'\n`);
  chmodSync(script, 0o755);
  const schemes = ['http', 'https', 'mailto', 'tel'].map((scheme) => `x-scheme-handler/${scheme}`);
  mkdirSync(join(dataHome, 'applications'), { recursive: true });
  writeFileSync(
    join(dataHome, 'applications', OPENER_ID),
    [
      '[Desktop Entry]',
      'Type=Application',
      'Name=Velmar e2e opener',
      `Exec=${script} %u`,
      'NoDisplay=true',
      `MimeType=${schemes.join(';')};`,
      '',
    ].join('\n'),
  );
  writeFileSync(
    join(configHome, 'mimeapps.list'),
    ['[Default Applications]', ...schemes.map((type) => `${type}=${OPENER_ID}`), ''].join('\n'),
  );
  return openedLog;
}

export function createUserDirs() {
  const root = mkdtempSync(join(tmpdir(), 'velmar-e2e-'));
  trackDir(root);
  const dirs = {
    root,
    home: join(root, 'home'),
    data: join(root, 'data'),
    cache: join(root, 'cache'),
    state: join(root, 'state'),
    config: join(root, 'config'),
    runtime: join(root, 'runtime'),
  };
  for (const dir of Object.values(dirs)) mkdirSync(dir, { recursive: true });
  chmodSync(dirs.runtime, 0o700);
  dirs.openedLog = installRecordingOpener(root, dirs.data, dirs.config);
  dirs.env = {
    HOME: dirs.home,
    XDG_DATA_HOME: dirs.data,
    XDG_CACHE_HOME: dirs.cache,
    XDG_STATE_HOME: dirs.state,
    XDG_CONFIG_HOME: dirs.config,
    XDG_RUNTIME_DIR: dirs.runtime,
  };
  dirs.remove = () => removeDir(root);
  return dirs;
}
