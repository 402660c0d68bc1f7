// What runs first in a module's worker: the `velmar` object, whose every method is a request message to the host.
// It is text, put in the worker's blob before the module's code; nothing here runs in the page.

export const MODULE_BOOTSTRAP = String.raw`(function () {
  "use strict";
  var post = self.postMessage.bind(self);
  var nextId = 0;
  var pending = new Map();
  var handlers = new Map();
  var listeners = new Map();

  function request(method, params) {
    nextId += 1;
    var id = nextId;
    return new Promise(function (resolve, reject) {
      pending.set(id, { resolve: resolve, reject: reject });
      try {
        var message = { kind: "request", id: id, method: method };
        if (params !== undefined) message.params = params;
        post(message);
      } catch (error) {
        pending.delete(id);
        reject(error);
      }
    });
  }

  function text(value) {
    return value === undefined || value === null ? "" : String(value);
  }

  function quietly(callback, value) {
    try {
      var result = callback(value);
      if (result && typeof result.then === "function") result.then(undefined, function () {});
    } catch (error) {
      // A module's own failure stays in the module.
    }
  }

  var velmar = {
    _granted: [],
    _context: {},
    commands: {
      register: function (id, title, handler, options) {
        var key = text(id);
        handlers.set(key, handler);
        var params = { id: key, title: text(title) };
        if (options && options.keywords !== undefined && options.keywords !== null) params.keywords = String(options.keywords);
        return request("commands.register", params);
      }
    },
    events: {
      on: function (event, callback) {
        var name = text(event);
        if (!listeners.has(name)) listeners.set(name, new Set());
        listeners.get(name).add(callback);
        return request("events.subscribe", { event: name });
      }
    },
    fs: {
      remote: {
        currentPath: function () { return request("fs.remote.currentPath"); },
        currentEntries: function () { return request("fs.remote.currentEntries"); },
        list: function (path) { return request("fs.remote.list", { path: path }); },
        mkdir: function (path) { return request("fs.remote.mkdir", { path: path }); },
        createFile: function (path) { return request("fs.remote.createFile", { path: path }); },
        writeText: function (path, content) { return request("fs.remote.writeText", { path: path, content: content }); },
        rename: function (from, to) { return request("fs.remote.rename", { from: from, to: to }); },
        remove: function (path, isDir) { return request("fs.remote.remove", { path: path, isDir: !!isDir }); }
      },
      local: {
        list: function (path) { return request("fs.local.list", { path: path }); },
        readText: function (path, maxBytes) { return request("fs.local.readText", { path: path, maxBytes: maxBytes }); }
      }
    },
    sys: {
      stats: function () { return request("sys.stats"); },
      diskUsage: function (path) { return request("sys.diskUsage", { path: path }); }
    },
    storage: {
      get: function (key) { return request("storage.get", { key: key }); },
      set: function (key, value) { return request("storage.set", { key: key, value: value }); },
      keys: function () { return request("storage.keys"); }
    },
    ui: {
      render: function (view, title) { return request("ui.render", { view: view, title: title }); }
    },
    notify: function (message, level) {
      return request("notify", { message: text(message), level: level === undefined ? "info" : text(level) });
    }
  };

  self.addEventListener("message", function (event) {
    var message = event.data;
    if (!message || typeof message !== "object") return;
    if (message.kind === "response") {
      var waiting = pending.get(message.id);
      if (!waiting) return;
      pending.delete(message.id);
      if (message.error !== undefined && message.error !== null) waiting.reject(new Error(String(message.error)));
      else waiting.resolve(message.result);
    } else if (message.kind === "invoke") {
      var target = text(message.target);
      if (target.indexOf("event:") === 0) {
        var callbacks = listeners.get(target.slice(6));
        if (callbacks) callbacks.forEach(function (callback) { quietly(callback, message.payload); });
      } else {
        var handler = handlers.get(target);
        if (typeof handler === "function") quietly(handler, undefined);
      }
    } else if (message.kind === "activate") {
      velmar._granted = Array.isArray(message.granted) ? message.granted : [];
      velmar._context = message.context && typeof message.context === "object" ? message.context : {};
      if (typeof self.activate === "function") {
        try {
          self.activate(velmar._context);
        } catch (error) {
          velmar.notify("Erreur d'activation : " + (error && error.message !== undefined ? error.message : String(error)), "error");
        }
      }
    }
  });

  self.velmar = velmar;
})();`;

/** The whole text of a module's worker: the bootstrap, a mark naming the module, then its code. */
export function workerSource(slug: string, code: string): string {
  return `${MODULE_BOOTSTRAP}\n/* --- module ${slug.replace(/\*\//g, '* /')} --- */\n${code}\n`;
}
