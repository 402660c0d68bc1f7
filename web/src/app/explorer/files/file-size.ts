// The one way sizes are written on the page: entry details, selection totals, transfers, the overwrite dialog.
// Base 1024, one decimal with a point past the bytes: 1536 → "1.5 Ko", 1023 → "1023 o", "To" at most. The writing
// itself lives with the other number formats, so there is a single rule for the whole page.
export { formatSize } from '../../core/i18n/formats';
