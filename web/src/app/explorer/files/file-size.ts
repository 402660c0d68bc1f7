// The one way sizes are written on the page: entry details, selection totals, transfers, the overwrite dialog.

const UNITS = ['o', 'Ko', 'Mo', 'Go', 'To'] as const;

/** Base 1024, one decimal with a point past the bytes: 1536 → "1.5 Ko", 1023 → "1023 o". */
export function formatSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} o`;
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${value.toFixed(1)} ${UNITS[unit]}`;
}
