// What the window paints, measured where it is painted: the root against the window, the contrast of every visible
// text from the colours the engine computed, controls against their panel's box, panel sizes, and the pixels of a
// line of text in a screenshot of the display (the terminal draws on its own layers).
import { execFile, execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";

import { ARTIFACTS_DIR } from "./app-session.mjs";

const run = promisify(execFile);

/** WCAG's relative luminance of an sRGB colour [r, g, b] in 0–255. */
export function luminance([r, g, b]) {
  const channel = (value) => {
    const c = value / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

export function contrast(a, b) {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

/** The document against the window: the root's scroll sizes and position, and where the root element is drawn. */
export function rootOverflow(win) {
  return win.exec(() => {
    const root = document.documentElement;
    const shell = document.querySelector("app-root")?.getBoundingClientRect();
    const found = [];
    if (root.scrollWidth > root.clientWidth) found.push(`scrollWidth ${root.scrollWidth} > clientWidth ${root.clientWidth}`);
    if (root.scrollHeight > root.clientHeight) found.push(`scrollHeight ${root.scrollHeight} > clientHeight ${root.clientHeight}`);
    if (document.body.scrollHeight > root.clientHeight) found.push(`body scrollHeight ${document.body.scrollHeight} > ${root.clientHeight}`);
    if (scrollX !== 0 || scrollY !== 0) found.push(`the document is scrolled to ${scrollX},${scrollY}`);
    if (shell && (Math.round(shell.top) !== 0 || Math.round(shell.left) !== 0)) {
      found.push(`the interface is drawn at ${Math.round(shell.left)},${Math.round(shell.top)}`);
    }
    return found;
  });
}

/**
 * Every text node in view whose element is the one drawn at its centre (not under a scrim, not clipped away), with
 * its colour composed over the first opaque background up its ancestors; the ones below 4.5:1 (3:1 for large text).
 * Disabled controls are exempt, as the guideline has it; the terminals' emulators are measured in pixels instead.
 */
export function textContrastFailures(win) {
  return win.exec(() => {
    const parse = (text) => {
      const m = text.match(/rgba?\(([^)]+)\)/);
      if (!m) return null;
      const parts = m[1].split(/[ ,/]+/).filter(Boolean).map(Number);
      return { r: parts[0], g: parts[1], b: parts[2], a: parts.length > 3 ? parts[3] : 1 };
    };
    const over = (top, under) => ({
      r: top.r * top.a + under.r * (1 - top.a),
      g: top.g * top.a + under.g * (1 - top.a),
      b: top.b * top.a + under.b * (1 - top.a),
      a: 1,
    });
    const lum = ({ r, g, b }) => {
      const ch = (v) => {
        const c = v / 255;
        return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
      };
      return 0.2126 * ch(r) + 0.7152 * ch(g) + 0.0722 * ch(b);
    };
    const ratio = (a, b) => {
      const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
      return (hi + 0.05) / (lo + 0.05);
    };
    // The background under an element: its own and its ancestors' colours composed down to the first opaque one.
    const backgroundOf = (element) => {
      const layers = [];
      let opacity = 1;
      for (let at = element; at; at = at.parentElement) {
        const style = getComputedStyle(at);
        opacity *= Number(style.opacity);
        const colour = parse(style.backgroundColor);
        if (colour && colour.a > 0) {
          layers.push(colour);
          if (colour.a >= 1) break;
        }
      }
      let bg = { r: 255, g: 255, b: 255, a: 1 };
      for (const layer of layers.reverse()) bg = over(layer, bg);
      return { bg, opacity };
    };
    const skip = (element) =>
      element.closest(".xterm, [inert], [aria-hidden='true'], button:disabled, [aria-disabled='true'], input:disabled") !== null;
    const failures = [];
    const seen = new Set();
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const text = node.textContent.trim();
      const element = node.parentElement;
      if (!text || !element || seen.has(element) || skip(element)) continue;
      const range = document.createRange();
      range.selectNodeContents(node);
      const box = range.getBoundingClientRect();
      if (box.width < 1 || box.height < 1) continue;
      const x = box.left + box.width / 2;
      const y = box.top + box.height / 2;
      if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) continue;
      const style = getComputedStyle(element);
      if (style.visibility !== "visible") continue;
      const hit = document.elementFromPoint(x, y);
      if (!hit || !(hit === element || element.contains(hit) || hit.contains(element))) continue;
      seen.add(element);
      const colour = parse(style.color);
      if (!colour) continue;
      const { bg, opacity } = backgroundOf(element);
      const painted = over({ ...colour, a: colour.a * opacity }, bg);
      const size = parseFloat(style.fontSize);
      const large = size >= 24 || (size >= 18.66 && Number(style.fontWeight) >= 700);
      const wanted = large ? 3 : 4.5;
      const got = ratio(painted, bg);
      if (got + 0.005 < wanted) {
        const rgb = (c) => `rgb(${Math.round(c.r)},${Math.round(c.g)},${Math.round(c.b)})`;
        failures.push(`"${text.slice(0, 40)}" ${got.toFixed(2)}:1 (${rgb(painted)} on ${rgb(bg)})`);
      }
    }
    return failures;
  });
}

/**
 * The controls of each shown panel that are not inside its box or not drawn where they lie (clipped by their header,
 * covered). Controls inside a scrolling list are the list's, not the header's, and are left out.
 */
export function headerControlFailures(win) {
  return win.exec(() => {
    const failures = [];
    for (const panel of document.querySelectorAll("[data-dock-panel]")) {
      const slot = panel.closest("[data-dock-slot]");
      if (!slot || panel.offsetParent === null) continue;
      const box = slot.getBoundingClientRect();
      if (box.width < 2 || box.height < 2) continue;
      const name = panel.getAttribute("data-dock-panel");
      for (const control of panel.querySelectorAll("button, a[href], input, select, [role='button']")) {
        const style = getComputedStyle(control);
        if (style.display === "none" || style.visibility !== "visible" || control.closest("[hidden]")) continue;
        if (control.closest(".xterm")) continue;
        let scrolled = false;
        for (let at = control.parentElement; at && at !== panel; at = at.parentElement) {
          const overflow = getComputedStyle(at);
          if (/(auto|scroll)/.test(overflow.overflowY + overflow.overflowX)) {
            scrolled = true;
            break;
          }
        }
        if (scrolled) continue;
        const rect = control.getBoundingClientRect();
        if (rect.width < 1 && rect.height < 1) continue;
        const label = (control.getAttribute("aria-label") || control.textContent || control.getAttribute("title") || control.tagName).trim().slice(0, 30);
        const inside =
          rect.left >= box.left - 1 && rect.right <= box.right + 1 && rect.top >= box.top - 1 && rect.bottom <= box.bottom + 1;
        if (!inside) {
          failures.push(`${name}: "${label}" at ${Math.round(rect.left)}–${Math.round(rect.right)} outside ${Math.round(box.left)}–${Math.round(box.right)}`);
          continue;
        }
        const hit = document.elementFromPoint(rect.left + rect.width / 2, rect.top + rect.height / 2);
        if (hit && !(hit === control || control.contains(hit) || hit.contains(control))) {
          if (!hit.closest("app-toast-host, app-context-menu, [role='tooltip']")) failures.push(`${name}: "${label}" is covered by ${hit.tagName.toLowerCase()}.${hit.className}`);
        }
      }
    }
    return failures;
  });
}

/** Each drawn dock group's size, by the first panel of its tabs: {panel: [width, height]}. */
export function groupSizes(win) {
  return win.exec(() => {
    const sizes = {};
    for (const group of document.querySelectorAll("[data-dock-group]")) {
      const tab = group.querySelector("[data-dock-tab]");
      const box = group.getBoundingClientRect();
      if (!tab || box.width < 1 || box.height < 1) continue;
      sizes[tab.getAttribute("data-dock-tab")] = [Math.round(box.width), Math.round(box.height)];
    }
    return sizes;
  });
}

/** The entries of `now` that differ from `start` by more than `tolerance` px, as readable lines. */
export function sizeChanges(start, now, tolerance = 2) {
  const lines = [];
  for (const [panel, [w, h]] of Object.entries(start)) {
    const found = now[panel];
    if (!found) lines.push(`${panel} is gone`);
    else if (Math.abs(found[0] - w) > tolerance || Math.abs(found[1] - h) > tolerance) {
      lines.push(`${panel} ${w}×${h} → ${found[0]}×${found[1]}`);
    }
  }
  return lines;
}

/** The viewport rectangle of the first occurrence of `text` in the rows under `rowsSelector`, in CSS pixels. */
export function textRect(win, rowsSelector, text) {
  return win.exec(
    (css, wanted) => {
      const rows = document.querySelector(css);
      if (!rows) return null;
      const walker = document.createTreeWalker(rows, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const at = node.textContent.indexOf(wanted);
        if (at < 0) continue;
        const range = document.createRange();
        range.setStart(node, at);
        range.setEnd(node, at + wanted.length);
        const box = range.getBoundingClientRect();
        return { x: box.left, y: box.top, width: box.width, height: box.height, scale: devicePixelRatio };
      }
      return null;
    },
    rowsSelector,
    text,
  );
}

/** The pixels of a rectangle of the display (CSS pixels, scaled), as rows of [r, g, b]. */
async function pixelsOf(display, rect) {
  const width = Math.max(1, Math.round(rect.width * rect.scale));
  const height = Math.max(1, Math.round(rect.height * rect.scale));
  const geometry = `${width}x${height}+${Math.round(rect.x * rect.scale)}+${Math.round(rect.y * rect.scale)}`;
  const { stdout } = await run("import", ["-display", display, "-window", "root", "-crop", geometry, "-depth", "8", "rgb:-"], {
    encoding: "buffer",
    maxBuffer: 64 * 1024 * 1024,
  });
  return { width, height, bytes: stdout };
}

/**
 * The right end, in CSS pixels from the rectangle's left, of what is drawn in it: the last column holding a pixel
 * that is not the background (the most frequent colour); null when nothing is drawn.
 */
export async function drawnRightEnd(display, rect) {
  const { width, height, bytes } = await pixelsOf(display, rect);
  const key = (at) => (bytes[at] << 16) | (bytes[at + 1] << 8) | bytes[at + 2];
  const counts = new Map();
  for (let at = 0; at + 2 < bytes.length; at += 3) counts.set(key(at), (counts.get(key(at)) ?? 0) + 1);
  const [background] = [...counts].sort((a, b) => b[1] - a[1])[0];
  for (let x = width - 1; x >= 0; x--) {
    for (let y = 0; y < height; y++) {
      if (key((y * width + x) * 3) !== background) return (x + 1) / rect.scale;
    }
  }
  return null;
}

/**
 * The contrast of the text drawn in a rectangle of the display: the most frequent colour is the background, the
 * text's colour the one farthest from it that covers at least a few pixels. Keeps the crop as a PNG for a look.
 */
export async function pixelContrast(display, rect, name) {
  const { width, height, bytes: stdout } = await pixelsOf(display, rect);
  mkdirSync(ARTIFACTS_DIR, { recursive: true });
  const png = join(ARTIFACTS_DIR, `painted-${name}.png`);
  execFileSync("convert", ["-size", `${width}x${height}`, "-depth", "8", "rgb:-", png], { input: stdout });
  const counts = new Map();
  for (let at = 0; at + 2 < stdout.length; at += 3) {
    const key = (stdout[at] << 16) | (stdout[at + 1] << 8) | stdout[at + 2];
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  const rgb = (key) => [(key >> 16) & 255, (key >> 8) & 255, key & 255];
  const [background] = [...counts].sort((a, b) => b[1] - a[1])[0];
  let best = 1;
  let text = background;
  for (const [key, count] of counts) {
    if (count < 3) continue;
    const found = contrast(rgb(key), rgb(background));
    if (found > best) {
      best = found;
      text = key;
    }
  }
  const hex = (key) => `#${key.toString(16).padStart(6, "0")}`;
  return { ratio: best, background: hex(background), text: hex(text), png };
}

/** Keeps a note next to the screenshots, for the one who reads the run. */
export function keepNote(name, lines) {
  mkdirSync(ARTIFACTS_DIR, { recursive: true });
  writeFileSync(join(ARTIFACTS_DIR, `painted-${name}.txt`), `${lines.join("\n")}\n`);
}
