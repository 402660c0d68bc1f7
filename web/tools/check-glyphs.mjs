// Every character the page writes has a glyph: the dictionaries and templates may only use characters the two
// embedded faces cover (their unicode-range in src/styles/fonts.css), so no text draws as a missing-glyph box on a
// machine without some font. The key caps' arrows and technical symbols and the run console's marks are the
// exception: they come from the system's symbol fonts, which both Windows and Linux ship. Exits 1 with one line per fault.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const WEB = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const APP = path.join(WEB, 'src', 'app');

/**
 * Arrows and Miscellaneous Technical: the key caps (←, ↵, ⇧, ⌘, ⌫ …); and the run console's marks (⊘ ⊙ ✓ ✕ ⨯),
 * which the system's monospace and symbol faces draw (DejaVu Sans Mono on Debian, Segoe UI Symbol on Windows).
 */
const SYSTEM_SYMBOLS = [
  [0x2190, 0x21ff],
  [0x2300, 0x23ff],
  [0x2298, 0x2299],
  [0x2713, 0x2713],
  [0x2715, 0x2715],
  [0x2a2f, 0x2a2f],
];

/** The code point ranges of every unicode-range in the style sheet. */
function coveredRanges(css) {
  const ranges = [];
  for (const [, list] of css.matchAll(/unicode-range:([^;]+);/g)) {
    for (const item of list.split(',')) {
      const match = /U\+([0-9A-F]+)(?:-([0-9A-F]+))?/i.exec(item.trim());
      if (match) ranges.push([parseInt(match[1], 16), parseInt(match[2] ?? match[1], 16)]);
    }
  }
  return ranges;
}

const inside = (ranges, code) => ranges.some(([low, high]) => code >= low && code <= high);

function sourceFiles(folder) {
  return fs.readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const file = path.join(folder, entry.name);
    if (entry.isDirectory()) return sourceFiles(file);
    return entry.name.endsWith('.ts') && !entry.name.endsWith('.test.ts') ? [file] : [];
  });
}

const covered = coveredRanges(fs.readFileSync(path.join(WEB, 'src', 'styles', 'fonts.css'), 'utf8'));
const faults = [];
for (const file of sourceFiles(APP)) {
  const lines = fs.readFileSync(file, 'utf8').split('\n');
  lines.forEach((line, index) => {
    for (const char of line) {
      const code = char.codePointAt(0);
      if (code < 0x80 || inside(covered, code) || inside(SYSTEM_SYMBOLS, code)) continue;
      const name = `U+${code.toString(16).toUpperCase().padStart(4, '0')}`;
      faults.push(`${path.relative(WEB, file)}:${index + 1}: "${char}" (${name}) has no glyph in the embedded faces`);
    }
  });
}

if (faults.length > 0) {
  for (const fault of faults) console.error(fault);
  process.exit(1);
}
