// Holds the page's floors: an import points down or stays in its own folder, never up and never sideways between
// areas, and each folder's README says the same as the table below. Components never reach the bridge: they ask a
// service, which calls the typed commands; only the SFTP files name "sftp_" commands, the rest go through the
// remote-file interface. No import circle, lazy imports included: what two files share lives below both. Exits 1
// with one line per fault.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const WEB = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const APP = path.join(WEB, 'src', 'app');

/** Each folder of src/app and its floor; files directly in src/app (and src/main.ts) are the top floor, `app`. */
export const FLOORS = {
  core: 0,
  sessions: 1,
  workbench: 2,
  explorer: 3,
  tools: 3,
  tornel: 3,
  modules: 3,
  look: 3,
  app: 4,
};

/** The folder of src/app a file belongs to; `testing` for the test kit, null outside src/. */
export function folderOf(file) {
  const rel = path.relative(path.join(WEB, 'src'), file).split(path.sep);
  if (rel[0] === '..') return null;
  if (rel[0] === 'testing') return 'testing';
  if (rel[0] !== 'app' || rel.length === 2) return 'app';
  return rel[1];
}

/** The folders a folder may import, its own included, lowest floor first. */
export function mayImport(folder) {
  return Object.keys(FLOORS).filter((other) => other === folder || FLOORS[other] < FLOORS[folder]);
}

const isTestFile = (file) => /\.test\.ts$|-test-kit\.ts$/.test(file);

/** Why importing `to` from `from` breaks the floors, or null when it does not. */
export function fault(from, to) {
  const a = folderOf(from);
  const b = folderOf(to);
  if (b === null || a === b) return null;
  if (a === 'testing') return null;
  if (b === 'testing') return isTestFile(from) ? null : 'the test kit is for tests only';
  if (!(a in FLOORS)) return `${a}/ is no known floor: add it to the floors`;
  if (!(b in FLOORS)) return `${b}/ is no known floor: add it to the floors`;
  if (FLOORS[b] > FLOORS[a]) return `${a}/ may not import ${b}/, a higher floor`;
  if (FLOORS[b] === FLOORS[a]) return `${a}/ may not import ${b}/, another area on the same floor`;
  return null;
}

const SPECIFIER = /(?:\bfrom\s+|\bimport\s*\(\s*|\bimport\s+|vi\.mock\(\s*)'(\.[^']*)'/g;

function resolve(dir, spec) {
  const base = path.resolve(dir, spec);
  for (const candidate of [base, `${base}.ts`, path.join(base, 'index.ts')]) {
    if (fs.existsSync(candidate) && fs.statSync(candidate).isFile()) return candidate;
  }
  return base;
}

function* sources(dir) {
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) yield* sources(full);
    else if (entry.name.endsWith('.ts')) yield full;
  }
}

const BRIDGE_NAMES = /^\s*import\s*\{([^}]*)\}\s*from\s*'(\.[^']*\/(?:bridge|commands))'/gm;
const BRIDGE_FILES = new Set([path.join(APP, 'core', 'bridge.ts'), path.join(APP, 'core', 'commands.ts')]);

/** The bridge calls a component imports (`invoke`, `call`), which it must leave to a service. */
export function bridgeCallsIn(file, text) {
  if (!text.includes('@Component(') || isTestFile(file)) return [];
  const found = [];
  for (const match of text.matchAll(BRIDGE_NAMES)) {
    if (!BRIDGE_FILES.has(resolve(path.dirname(file), match[2]))) continue;
    // "invoke as send" imports invoke all the same.
    for (const name of match[1].split(',').map((part) => part.trim().split(/\s+/)[0]))
      if (name === 'invoke' || name === 'call')
        found.push(`'${match[2]}' — a component may not import ${name}: ask a service`);
  }
  return found;
}

/** The files that may name a protocol's commands: its remote-file implementation and the catalogue. */
const COMMAND_NAMERS = new Set([path.join(APP, 'sessions', 'sftp-fs.ts'), path.join(APP, 'core', 'commands.ts')]);
const SFTP_COMMAND = /['"`](sftp_[A-Za-z0-9_${}]*)/g;

/** The "sftp_" commands a file names outside the SFTP files, where it must ask the remote-file interface. */
export function protocolCommandsIn(file, text) {
  if (COMMAND_NAMERS.has(file) || isTestFile(file) || folderOf(file) === 'testing') return [];
  return [...text.matchAll(SFTP_COMMAND)].map(
    (match) => `names the command '${match[1]}' — call the remote-file interface (sessions/remote-fs.ts)`,
  );
}

/** Every floor fault in the files under root, as `file: import — reason`. */
export function importFaults(root = path.join(WEB, 'src')) {
  const faults = [];
  for (const file of sources(root)) {
    const text = fs.readFileSync(file, 'utf8');
    for (const match of text.matchAll(SPECIFIER)) {
      const reason = fault(file, resolve(path.dirname(file), match[1]));
      if (reason) faults.push(`${path.relative(WEB, file)}: '${match[1]}' — ${reason}`);
    }
    for (const reason of [...bridgeCallsIn(file, text), ...protocolCommandsIn(file, text)])
      faults.push(`${path.relative(WEB, file)}: ${reason}`);
  }
  return faults;
}

/** Every circle of imports among the page's own files (tests aside), each as `a → b → … → a`. */
export function importCircles(root = path.join(WEB, 'src')) {
  const edges = new Map();
  for (const file of sources(root)) {
    if (isTestFile(file)) continue;
    const text = fs.readFileSync(file, 'utf8');
    const targets = [...text.matchAll(SPECIFIER)].map((match) => resolve(path.dirname(file), match[1]));
    edges.set(
      file,
      targets.filter((target) => target.endsWith('.ts') && !isTestFile(target)),
    );
  }
  const circles = [];
  const state = new Map();
  const trail = [];
  const visit = (file) => {
    state.set(file, 'open');
    trail.push(file);
    for (const next of edges.get(file) ?? []) {
      if (state.get(next) === 'open')
        circles.push([...trail.slice(trail.indexOf(next)), next].map((f) => path.relative(WEB, f)).join(' → '));
      else if (!state.has(next)) visit(next);
    }
    trail.pop();
    state.set(file, 'done');
  };
  for (const file of edges.keys()) if (!state.has(file)) visit(file);
  return circles.map((circle) => `import circle: ${circle} — move what they share below them`);
}

/** Each folder of src/app needs a README whose "May import:" line names exactly the folders below it. */
export function readmeFaults() {
  const faults = [];
  for (const entry of fs.readdirSync(APP, { withFileTypes: true })) {
    if (!entry.isDirectory()) continue;
    const readme = path.join(APP, entry.name, 'README.md');
    const where = path.relative(WEB, readme);
    if (!(entry.name in FLOORS)) {
      faults.push(`src/app/${entry.name}/ is no known floor: add it to the floors`);
      continue;
    }
    if (!fs.existsSync(readme)) {
      faults.push(`${where}: missing`);
      continue;
    }
    const line = fs.readFileSync(readme, 'utf8').match(/^May import: (.*)$/m);
    const named = line ? [...line[1].matchAll(/`([a-z-]+)\/`/g)].map((m) => m[1]).sort() : null;
    const wanted = mayImport(entry.name)
      .filter((f) => f !== entry.name)
      .sort();
    if (named === null) faults.push(`${where}: no "May import:" line`);
    else if (named.join() !== wanted.join())
      faults.push(
        `${where}: "May import:" names ${named.join(', ') || 'nothing'}; the floors say ${wanted.join(', ') || 'nothing'}`,
      );
  }
  return faults;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const faults = [...importFaults(), ...importCircles(), ...readmeFaults()];
  for (const line of faults) console.error(line);
  if (faults.length > 0) {
    console.error(`${faults.length} floor fault(s)`);
    process.exit(1);
  }
}
