// What the preview's documents need beyond their list, loaded with the first text read so that the page's first
// load stays as it was: the file tables, colouring, find, Markdown and the formatter's glue.
export { colour, loadHighlighter } from './colouring';
export { formatterFor, languageFor } from './file-kinds';
export { findInText, findLayerHtml } from './find-in-text';
export { formatText } from './formatter';
export { MARKDOWN_MAX_CHARS, loadMarkdown } from './markdown';
