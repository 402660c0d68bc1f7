// Moniteur: disk, memory, load and processes of the connected server, read through sys.stats.
// Runs in a module worker; everything it knows comes from the velmar object.

var CADENCES = [5, 10, 30, 60];
var THRESHOLDS = [80, 85, 90, 95];
var HIDDEN_PERIOD = 120;
var MEMORY_ALERT = 95;
var REARM = 3;
var HISTORY = 24;
var GLYPHS = ["\u2581", "\u2582", "\u2583", "\u2584", "\u2585", "\u2586", "\u2587", "\u2588"];
var PERCENT_TREND = { span: 5, flat: 1, noise: 1 };
var LOAD_TREND = { span: 0.5, flat: 0.1, noise: 0.2 };
var LOAD_WARNING = 4;
var SKIPPED_DEVICES = ["tmpfs", "devtmpfs", "udev", "overlay", "squashfs", "none", "shm", "efivarfs"];
var SKIPPED_MOUNTS = ["/snap", "/sys", "/dev", "/boot"];
var DOT = "  \u00b7  ";

var state = {
  seconds: 10,
  timer: null,
  connected: false,
  visible: true,
  diskAlert: 90,
  busy: false,
  lastError: null,
  history: {},
  alerted: {},
  snapshot: null
};

function lines(text) {
  return String(text || "").split(/\r?\n/).map(function (line) { return line.trim(); })
    .filter(function (line) { return line.length > 0; });
}

function number(text) {
  if (text === undefined || !/^\d+(\.\d+)?$/.test(text)) return null;
  return Number(text);
}

function underMount(mount, root) {
  return mount === root || mount.indexOf(root + "/") === 0;
}

function parseDisks(text) {
  var disks = [];
  lines(text).slice(1).forEach(function (line) {
    var fields = line.split(/\s+/);
    if (fields.length < 6) return;
    var device = fields[0];
    var size = number(fields[1]);
    var used = number(fields[2]);
    var available = number(fields[3]);
    var mount = fields.slice(5).join(" ");
    if (SKIPPED_DEVICES.indexOf(device) >= 0) return;
    if (size === null || size === 0 || used === null) return;
    if (SKIPPED_MOUNTS.some(function (root) { return underMount(mount, root); })) return;
    var sum = used + (available === null ? 0 : available);
    var ratio = sum === 0 ? 0 : used / sum;
    disks.push({
      mount: mount,
      ratio: ratio,
      percent: Math.ceil(ratio * 100),
      free: available === null ? size - used : available
    });
  });
  disks.sort(function (a, b) { return b.ratio - a.ratio; });
  return disks.slice(0, 6);
}

function parseMemory(text) {
  var all = lines(text);
  for (var i = 0; i < all.length; i++) {
    var fields = all[i].split(/\s+/);
    if (fields[0] === "Mem:" && fields.length >= 7) {
      var values = fields.slice(1, 7).map(number);
      if (values.every(function (v) { return v !== null; }) && values[0] > 0) {
        return { total: values[0], used: values[0] - values[5] };
      }
    }
  }
  var total = null;
  var available = null;
  all.forEach(function (line) {
    var match = /^(MemTotal|MemAvailable):\s+(\d+)/.exec(line);
    if (match && match[1] === "MemTotal") total = Number(match[2]);
    if (match && match[1] === "MemAvailable") available = Number(match[2]);
  });
  if (total === null || available === null || total === 0) return null;
  return { total: total, used: total - available };
}

function parseUptime(text) {
  var line = lines(text)[0] || "";
  var result = { loads: null, running: null };
  var load = /load averages?:\s*(\d+(?:[.,]\d+)?)[,\s]+(\d+(?:[.,]\d+)?)[,\s]+(\d+(?:[.,]\d+)?)/.exec(line);
  if (load) {
    result.loads = [load[1], load[2], load[3]].map(function (v) { return Number(v.replace(",", ".")); });
  }
  var up = /\bup\s+(.*?),\s*\d+\s+users?\b/.exec(line);
  if (up) result.running = up[1];
  return result;
}

function parseProcesses(text) {
  var rows = [];
  lines(text).slice(1).forEach(function (line) {
    var fields = line.split(/\s+/);
    if (fields.length < 4 || rows.length >= 8) return;
    rows.push([fields[0], fields[1] + " %", fields[2] + " %", fields.slice(3).join(" ")]);
  });
  return rows;
}

function size(kib) {
  var units = ["Kio", "Mio", "Gio", "Tio"];
  var value = kib;
  var unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit++;
  }
  var shown = value < 10 ? (Math.round(value * 10) / 10).toString() : Math.round(value).toString();
  return shown + " " + units[unit];
}

function remember(key, value) {
  var values = state.history[key] || (state.history[key] = []);
  values.push(value);
  if (values.length > HISTORY) values.shift();
}

function trendLine(values, limits) {
  if (!values || values.length < 2) return "";
  var low = Math.min.apply(null, values);
  var high = Math.max.apply(null, values);
  if (high - low <= limits.flat) return values.map(function () { return GLYPHS[3]; }).join("");
  if (high - low < limits.span) {
    var middle = (low + high) / 2;
    low = middle - limits.span / 2;
    high = middle + limits.span / 2;
  }
  return values.map(function (v) { return GLYPHS[Math.round(((v - low) / (high - low)) * 7)]; }).join("");
}

function trendArrow(values, limits) {
  if (!values || values.length < 3) return "";
  var earlier = values.slice(0, -1);
  var average = earlier.reduce(function (a, b) { return a + b; }, 0) / earlier.length;
  var last = values[values.length - 1];
  if (last - average >= limits.noise) return " \u2191";
  if (average - last >= limits.noise) return " \u2193";
  return "";
}

function readout(key, value) {
  var values = state.history[key];
  var line = trendLine(values, PERCENT_TREND);
  return (line ? line + "  " : "") + Math.round(value) + " %" + trendArrow(values, PERCENT_TREND);
}

function check(key, label, value, threshold) {
  if (value >= threshold && !state.alerted[key]) {
    state.alerted[key] = true;
    velmar.notify(label + " : " + Math.round(value) + " %", "error");
  } else if (state.alerted[key] && value < threshold - REARM) {
    state.alerted[key] = false;
  }
}

function measure(stats) {
  var snapshot = {
    os: String(stats.os || "").trim(),
    disks: parseDisks(stats.df),
    memory: parseMemory(stats.mem),
    uptime: parseUptime(stats.uptime),
    processes: parseProcesses(stats.processes)
  };
  if (snapshot.memory) {
    var percent = (snapshot.memory.used / snapshot.memory.total) * 100;
    remember("mem", percent);
    check("mem", "M\u00e9moire du serveur", percent, MEMORY_ALERT);
  }
  if (snapshot.uptime.loads) remember("load", snapshot.uptime.loads[0]);
  snapshot.disks.forEach(function (disk) {
    remember("disk:" + disk.mount, disk.percent);
    check("disk:" + disk.mount, "Disque " + disk.mount, disk.percent, state.diskAlert);
  });
  state.snapshot = snapshot;
}

function dashboard() {
  var sections = [];
  var s = state.snapshot;
  if (state.lastError) sections.push({ title: "Lecture impossible", text: state.lastError });
  if (s) {
    var server = [];
    if (s.os) server.push({ label: "Syst\u00e8me", value: s.os });
    if (s.uptime.running) server.push({ label: "En marche depuis", value: s.uptime.running });
    if (s.uptime.loads) {
      var loads = state.history.load;
      var line = trendLine(loads, LOAD_TREND);
      server.push({
        label: "Charge (1 / 5 / 15 min)",
        value: (line ? line + "  " : "") + s.uptime.loads.map(function (v) { return v.toFixed(2); }).join("  ") +
          trendArrow(loads, LOAD_TREND),
        warn: s.uptime.loads[0] >= LOAD_WARNING
      });
    }
    sections.push({ title: "Serveur", stats: server });
    if (s.memory) {
      var ratio = s.memory.used / s.memory.total;
      sections.push({
        title: "M\u00e9moire",
        stats: [{
          label: size(s.memory.used) + " sur " + size(s.memory.total),
          value: readout("mem", ratio * 100),
          ratio: ratio,
          warn: ratio * 100 >= MEMORY_ALERT
        }]
      });
    }
    if (s.disks.length > 0) {
      sections.push({
        title: "Disques",
        stats: s.disks.map(function (disk) {
          return {
            label: disk.mount + DOT + size(disk.free) + " libres",
            value: readout("disk:" + disk.mount, disk.percent),
            ratio: disk.ratio,
            warn: disk.percent >= state.diskAlert
          };
        })
      });
    }
    if (s.processes.length > 0) {
      sections.push({
        title: "Processus (par m\u00e9moire)",
        table: { headers: ["PID", "CPU", "M\u00e9m.", "Commande"], rows: s.processes }
      });
    }
  }
  sections.push({ text: "Relev\u00e9 toutes les " + state.seconds + " s. Alerte disque \u00e0 " + state.diskAlert + " %." });
  return { title: "Moniteur", sections: sections };
}

function render() {
  if (!state.connected) {
    velmar.ui.render({ sections: [{ text: "Aucune session SFTP. Le moniteur reprend \u00e0 la connexion." }] });
    return;
  }
  velmar.ui.render(dashboard());
}

function read(forced) {
  if (!state.connected || state.busy) return;
  state.busy = true;
  var showing = state.visible || forced;
  velmar.sys.stats().then(function (stats) {
    state.busy = false;
    if (!state.connected) return;
    state.lastError = null;
    measure(stats || {});
    if (showing) render();
  }, function (error) {
    state.busy = false;
    if (!state.connected) return;
    state.lastError = error && error.message ? error.message : String(error);
    if (showing) render();
  });
}

function schedule() {
  if (state.timer !== null) clearInterval(state.timer);
  state.timer = null;
  if (!state.connected) return;
  var period = state.visible ? state.seconds : HIDDEN_PERIOD;
  state.timer = setInterval(function () { read(false); }, period * 1000);
}

function setConnected(connected) {
  state.connected = connected;
  state.history = {};
  state.alerted = {};
  state.snapshot = null;
  if (!connected) state.lastError = null;
  schedule();
  if (connected) {
    read(false);
  } else {
    render();
  }
}

function setVisible(visible) {
  if (visible === state.visible) return;
  state.visible = visible;
  schedule();
  if (visible) read(false);
}

function next(list, current) {
  var at = list.indexOf(current);
  return list[(at + 1) % list.length];
}

function activate(context) {
  velmar.storage.get("seconds").then(function (value) {
    var seconds = Number(value);
    if (CADENCES.indexOf(seconds) >= 0) {
      state.seconds = seconds;
      schedule();
    }
  }, function () {});
  velmar.storage.get("diskAlert").then(function (value) {
    var threshold = Number(value);
    if (THRESHOLDS.indexOf(threshold) >= 0) state.diskAlert = threshold;
  }, function () {});

  velmar.events.on("connected", function () { setConnected(true); });
  velmar.events.on("disconnected", function () { setConnected(false); });
  velmar.events.on("panel-visibility", function (payload) { setVisible(!!(payload && payload.visible)); });

  velmar.commands.register("refresh", "Moniteur : rafra\u00eechir", function () { read(true); });
  velmar.commands.register("threshold", "Moniteur : seuil d'alerte disque", function () {
    state.diskAlert = next(THRESHOLDS, state.diskAlert);
    state.alerted = {};
    velmar.storage.set("diskAlert", String(state.diskAlert));
    velmar.notify("Moniteur : alerte disque \u00e0 " + state.diskAlert + " %.");
    read(true);
  });
  velmar.commands.register("interval", "Moniteur : changer la cadence", function () {
    state.seconds = next(CADENCES, state.seconds);
    velmar.storage.set("seconds", String(state.seconds));
    schedule();
    velmar.notify("Moniteur : relev\u00e9 toutes les " + state.seconds + " s.");
    read(true);
  });

  state.visible = true;
  setConnected(!!(context && context.connected));
}
