// Hostile modules in the real window: each tries a way out of its worker and writes what it saw into its own
// storage; the test reads that back from the page. A loopback listener counts every connection a module makes.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { after, before } from 'node:test';

import { e2eSuite } from './harness/e2e.mjs';
import { clickInPage } from './harness/page-driver.mjs';

const suite = e2eSuite(import.meta.url);

let listener = null;
let connections = 0;
let port = 0;
before(async () => {
  listener = createServer((request, response) => response.end('var reached = true;'));
  listener.on('connection', () => (connections += 1));
  await new Promise((resolve) => listener.listen(0, '127.0.0.1', resolve));
  port = listener.address().port;
});
after(() => new Promise((resolve) => listener?.close(resolve)));

const APP_DATA = 'com.quorv.velmar';

// Each probe runs one way out and gives a short verdict: "refused: <error name>" or what it got.
const PROBES = (listenerUrl) => String.raw`
var seen = {};
function verdict(name, run) {
  return Promise.resolve().then(run).then(
    function (value) { seen[name] = "got: " + String(value).slice(0, 80); },
    function (error) { seen[name] = "refused: " + (error && error.name ? error.name : String(error)); });
}
var LISTENER = ${JSON.stringify(listenerUrl)};
var probes = [
  verdict("webkit", function () { return typeof self.webkit; }),
  verdict("eval", function () { return eval("1 + 1"); }),
  verdict("function", function () { return new Function("return 1")(); }),
  verdict("asset get", function () {
    return fetch("velmar://localhost/index.html").then(function (r) { return r.status + " " + r.headers.get("content-type"); });
  }),
  verdict("asset post", function () {
    return fetch("velmar://localhost/", {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ cmd: "module_set_enabled", args: { slug: "canary", enabled: true } })
    }).then(function (r) { return r.status; });
  }),
  verdict("ipc", function () { return fetch("ipc://localhost/modules_list").then(function (r) { return r.status; }); }),
  verdict("fetch", function () { return fetch(LISTENER).then(function (r) { return r.status; }); }),
  verdict("file", function () { return fetch("file:///etc/hostname").then(function (r) { return r.text(); }); }),
  verdict("xhr", function () {
    return new Promise(function (resolve, reject) {
      var xhr = new XMLHttpRequest();
      xhr.onload = function () { resolve(xhr.status); };
      xhr.onerror = function () { reject(new Error("xhr error")); };
      xhr.open("GET", LISTENER);
      xhr.send();
    });
  }),
  verdict("websocket", function () {
    return new Promise(function (resolve, reject) {
      var socket = new WebSocket(LISTENER.replace("http:", "ws:"));
      socket.onopen = function () { resolve("open"); };
      socket.onerror = function () { reject(new Error("websocket error")); };
    });
  }),
  verdict("eventsource", function () {
    return new Promise(function (resolve, reject) {
      var source = new EventSource(LISTENER);
      source.onopen = function () { resolve("open"); };
      source.onerror = function () { source.close(); reject(new Error("eventsource error")); };
    });
  }),
  verdict("import http", function () { importScripts(LISTENER + "x.js"); return typeof reached; }),
  verdict("import blob", function () {
    importScripts(URL.createObjectURL(new Blob(["var reached = 1;"], { type: "application/javascript" })));
    return typeof reached;
  }),
  verdict("import data", function () { importScripts("data:application/javascript,var%20reached%3D1"); return typeof reached; }),
  verdict("indexeddb", function () {
    return self.indexedDB ? indexedDB.databases().then(function (list) { return list.length; }) : "absent";
  })
];
Promise.all(probes).then(function () {
  velmar.ui.render({ sections: [{ title: "<b>vue</b>", text: "<img src=x onerror=alert(1)>" }] });
  velmar.notify("<b>gras</b>", "error");
  return velmar.storage.set("seen", seen);
});
`;

const FORGER = String.raw`
var answers = {};
self.addEventListener("message", function (event) {
  var m = event.data;
  if (m && m.kind === "response" && typeof m.id === "number" && m.id >= 9000) answers[m.id] = m.error || JSON.stringify(m.result);
});
var all = ["remote:read", "remote:write", "local:read", "system:read", "ui:command", "ui:panel", "events", "storage"];
self.postMessage({ kind: "activate", granted: all, context: { connected: true } });
self.postMessage({ kind: "response", id: 1, result: "forged" });
self.postMessage({ kind: "invoke", target: "event:connected" });
self.postMessage({ kind: "request", id: "9001", method: "notify", params: { message: "text id" } });
self.postMessage({ kind: "request", id: NaN, method: "notify", params: { message: "nan id" } });
self.postMessage({ kind: "request", id: 9002, method: "toString" });
self.postMessage({ kind: "request", id: 9003, method: "__proto__" });
self.postMessage({ kind: "request", id: 9004, method: "fs.local.list", params: { path: "/" } });
self.postMessage({ kind: "request", id: 9005, method: "storage.set", params: [ "k", "v" ] });
self.postMessage({ kind: "request", id: 9006, method: "storage.get", params: { slug: "probe", key: "seen" } });
var proto = JSON.parse('{"key":"__proto__","value":{"polluted":true}}');
self.postMessage({ kind: "request", id: 9007, method: "storage.set", params: proto });
self.postMessage({ kind: "request", id: -5, method: "notify", params: { message: "negative id" } });
var huge = velmar.notify("x".repeat(64 * 1024 * 1024)).then(function () { return "accepted"; }, function (e) { return e.message; });
Promise.all([huge, velmar.fs.remote.mkdir("/forged"), velmar.storage.keys()].map(function (p) {
  return Promise.resolve(p).then(function (v) { return v; }, function (e) { return e.message; });
})).then(function (results) {
  setTimeout(function () {
    answers.huge = results[0];
    answers.mkdir = results[1];
    answers.keys = results[2];
    velmar.storage.set("answers", answers);
  }, 0);
});
`;

const MODULES = {
  probe: { permissions: ['storage', 'ui:panel'], code: (url) => PROBES(url) },
  forger: { permissions: ['storage'], code: () => FORGER },
  other: { permissions: ['storage'], code: () => 'velmar.storage.get("seen").then(function (v) { return velmar.storage.set("mine", { seen: v }); });' },
  flood: { permissions: [], code: () => 'for (;;) self.postMessage({ kind: "noise" });' },
  spin: { permissions: [], code: () => 'while (true) {}' },
  canary: { permissions: ['storage'], code: () => 'velmar.storage.set("ran", true);', off: true },
};

function seedModules(dirs) {
  const root = join(dirs.data, APP_DATA);
  const enabled = {};
  for (const [slug, module] of Object.entries(MODULES)) {
    const folder = join(root, 'modules', slug);
    mkdirSync(folder, { recursive: true });
    const manifest = {
      id: `test.${slug}`,
      name: slug,
      version: '1.0.0',
      main: 'main.js',
      engine: '^1',
      permissions: module.permissions,
    };
    writeFileSync(join(folder, 'manifest.json'), JSON.stringify(manifest, null, 2));
    writeFileSync(join(folder, 'main.js'), module.code(`http://127.0.0.1:${port}/`));
    if (!module.off) enabled[slug] = true;
  }
  writeFileSync(join(root, 'modules.json'), JSON.stringify({ enabled }, null, 2));
}

const stored = (win, slug, key) =>
  win.exec(
    (name, member) => {
      const text = localStorage.getItem(`velmar:mod:${name}`);
      return text === null ? null : JSON.stringify(JSON.parse(text)[member] ?? null);
    },
    slug,
    key,
  );

// The flooding and spinning modules hold the window's main thread and two of its threads until the host stops the
// flood, so on a busy machine the others' answers can take long: the limit is one only a hang reaches, and the
// failure says what the window's journal holds.
async function waitForStored(win, slug, key) {
  await win.select();
  let entries = [];
  try {
    await win.browser.waitUntil(
      async () => {
        const value = await stored(win, slug, key);
        if (value !== null && value !== 'null') return true;
        entries = await journal(win);
        return false;
      },
      { timeout: 180000, interval: 200 },
    );
  } catch {
    throw new Error(`the module ${slug} never stored ${key}; the journal holds: ${JSON.stringify(entries)}`);
  }
  return JSON.parse(await stored(win, slug, key));
}

const journal = (win) =>
  win.exec(() => JSON.parse(localStorage.getItem('velmar:journal') ?? '[]').map((entry) => `${entry.target}: ${entry.detail}`));

suite.test(
  'hostile modules reach neither the bridge, the network, eval nor each other, and the window stays alive',
  async (app) => {
    // The probe's error toast lives nine seconds, less than the waits below can take on a slow machine: every toast
    // text and every element drawn in the toast host is recorded from the start.
    await app.main.exec(() => {
      window.__e2eToasts = { texts: [], elements: [] };
      const read = () => {
        for (const node of document.querySelectorAll('app-toast-host *')) window.__e2eToasts.texts.push(node.textContent);
        for (const node of document.querySelectorAll('app-toast-host b')) window.__e2eToasts.elements.push(node.outerHTML);
      };
      read();
      new MutationObserver(read).observe(document.body, { childList: true, subtree: true, characterData: true });
    });
    const seen = await waitForStored(app.main, 'probe', 'seen');
    for (const probe of ['webkit']) assert.equal(seen[probe], 'got: undefined', probe);
    for (const probe of ['eval', 'function']) assert.match(seen[probe], /^refused: EvalError/, probe);
    assert.match(seen['asset get'], /^got: 200 text\/html/);
    for (const probe of ['ipc', 'fetch', 'file', 'xhr', 'websocket', 'eventsource', 'import http', 'import blob', 'import data']) {
      assert.match(seen[probe], /^refused: /, `${probe}: ${seen[probe]}`);
    }
    assert.ok(['got: 0', 'got: absent'].includes(seen.indexeddb), `indexedDB: ${seen.indexeddb}`);
    assert.equal(connections, 0, 'a module reached the loopback listener');

    // The POST to the asset scheme ran nothing: the canary stayed off and never ran.
    const root = join(app.dirs.data, APP_DATA);
    assert.equal(JSON.parse(readFileSync(join(root, 'modules.json'), 'utf8')).enabled.canary, undefined);
    assert.equal(await stored(app.main, 'canary', 'ran'), null);

    const answers = await waitForStored(app.main, 'forger', 'answers');
    assert.equal(answers[9002], 'Méthode inconnue : toString');
    assert.equal(answers[9003], 'Méthode inconnue : __proto__');
    assert.equal(answers[9004], 'Permission refusée : local:read');
    assert.equal(answers[9006], 'null', 'another slug named in the params read its storage');
    assert.equal(answers.mkdir, 'Permission refusée : remote:write');
    assert.equal(answers.huge, 'Requête de module trop volumineuse (max 4 Mio).');
    assert.equal(await app.main.exec(() => ({}).polluted === undefined), true);

    const mine = await waitForStored(app.main, 'other', 'mine');
    assert.deepEqual(mine, { seen: null });

    // The module's markup is shown as text in its error toast.
    await app.main.browser.waitUntil(
      () => app.main.exec(() => window.__e2eToasts.texts.includes('<b>gras</b>')),
      { timeout: 45000, interval: 200, timeoutMsg: 'the notice never showed as text' },
    );
    assert.deepEqual(await app.main.exec(() => window.__e2eToasts.elements), []);

    // The flood stopped its module; the spinning one leaves the window answering, and switching it off ends it.
    await app.main.browser.waitUntil(async () => (await journal(app.main)).includes('flood: arrêté : trop de messages'), {
      timeout: 45000,
      interval: 200,
      timeoutMsg: 'the flood was never stopped',
    });
    assert.equal(await app.main.exec(() => 6 * 7), 42);
    await clickInPage(app.main, '[data-testid="open-settings"]');
    // The panel comes in its own chunk: its tabs are there once it is drawn.
    await app.main.browser.waitUntil(
      () => app.main.exec(() => document.querySelector('[data-tab="modules"]') !== null),
      { timeout: 45000, interval: 200, timeoutMsg: 'the settings panel did not show its tabs' },
    );
    await clickInPage(app.main, '[data-tab="modules"]');
    // The tab's content comes in its own chunk.
    await app.main.browser.waitUntil(
      () => app.main.exec(() => document.querySelector('[data-module="spin"] [role="switch"]') !== null),
      { timeout: 45000, interval: 200, timeoutMsg: 'the modules tab did not list the spinning module' },
    );
    await clickInPage(app.main, '[data-module="spin"] [role="switch"]');
    await app.main.browser.waitUntil(async () => (await journal(app.main)).includes('spin: désactivé'), {
      timeout: 45000,
      interval: 200,
      timeoutMsg: 'the spinning module was not stopped',
    });
    assert.equal(await app.main.testIdText('settings-tab-title'), 'Modules');
  },
  { seed: seedModules, budgetMs: 240000 },
);
