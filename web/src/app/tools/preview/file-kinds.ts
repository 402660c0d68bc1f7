// What a file's name tells the preview: the highlighter's language (its grammar ids), the icon, and the code
// formatter's parser, if any.
import { extensionOf, imageTypeFor } from './preview-text';

const LANGUAGE_EXTENSIONS: Readonly<Record<string, readonly string[]>> = {
  markup: ['html', 'htm', 'xml', 'svg', 'vue', 'svelte'],
  css: ['css'],
  javascript: ['js', 'mjs', 'cjs'],
  jsx: ['jsx'],
  typescript: ['ts', 'mts', 'cts'],
  tsx: ['tsx'],
  json: ['json', 'webmanifest'],
  yaml: ['yaml', 'yml'],
  toml: ['toml'],
  ini: ['ini', 'conf', 'env', 'properties'],
  bash: ['sh', 'bash', 'shell', 'zsh'],
  python: ['py', 'python'],
  rust: ['rs', 'rust'],
  go: ['go'],
  java: ['java'],
  c: ['c', 'h'],
  cpp: ['cpp', 'cc', 'cxx', 'hpp'],
  ruby: ['rb', 'ruby'],
  sql: ['sql'],
  php: ['php'],
  scss: ['scss'],
  markdown: ['md', 'markdown'],
  docker: ['docker', 'dockerfile'],
  nginx: ['nginx'],
  makefile: ['makefile', 'mk'],
  diff: ['diff', 'patch'],
};

const BY_EXTENSION: ReadonlyMap<string, string> = new Map(
  Object.entries(LANGUAGE_EXTENSIONS).flatMap(([language, extensions]) =>
    extensions.map((extension) => [extension, language] as const),
  ),
);

const BY_NAME: ReadonlyMap<string, string> = new Map([
  ['dockerfile', 'docker'],
  ['containerfile', 'docker'],
  ['makefile', 'makefile'],
  ['gnumakefile', 'makefile'],
  ['.env', 'ini'],
  ['.gitignore', 'ini'],
  ['.gitattributes', 'ini'],
  ['.editorconfig', 'ini'],
  ['.npmrc', 'ini'],
  ['.zshrc', 'bash'],
  ['.bashrc', 'bash'],
  ['.bash_profile', 'bash'],
  ['.zprofile', 'bash'],
  ['.profile', 'bash'],
]);

/** Every language the tables name, for the highlighter to carry a grammar of each. */
export const LANGUAGES: readonly string[] = Object.keys(LANGUAGE_EXTENSIONS);

/** The highlighting language of a file name: its exact name first, then its extension; null when neither is known. */
export function languageFor(name: string): string | null {
  const lower = name.toLowerCase();
  const exact = BY_NAME.get(lower);
  if (exact !== undefined) return exact;
  const extension = extensionOf(lower);
  return extension === null ? null : (BY_EXTENSION.get(extension) ?? null);
}

const CONFIG_LANGUAGES = new Set(['yaml', 'toml', 'ini', 'docker', 'nginx', 'makefile']);

/** The icon of a file name, by image type, else by language. */
export function fileIconFor(name: string): string {
  if (imageTypeFor(name) !== null) return 'file-image';
  const language = languageFor(name);
  if (language === null) return 'file';
  if (language === 'json') return 'file-json';
  if (CONFIG_LANGUAGES.has(language)) return 'file-config';
  if (language === 'bash') return 'file-shell';
  if (language === 'markdown') return 'file-text';
  if (language === 'diff') return 'file-diff';
  return 'file-code';
}

/** The icon set's drawing for the names it spells otherwise. */
const DRAWINGS: Readonly<Record<string, string>> = {
  'file-json': 'file-braces',
  'file-config': 'file-cog',
  'file-shell': 'file-terminal',
};

export function iconDrawing(icon: string): string {
  return DRAWINGS[icon] ?? icon;
}

/** The drawing a row shows for an entry: a folder, or the file's icon by its name (preview, search, trash). */
export function entryIcon(name: string, isDir: boolean): string {
  return isDir ? 'folder' : iconDrawing(fileIconFor(name));
}

/** The formatter's parsers, by what they read. */
export type FormatterParser = 'babel' | 'typescript' | 'json' | 'css' | 'scss' | 'less' | 'html' | 'markdown' | 'yaml';

const FORMATTERS: Readonly<Record<string, FormatterParser>> = {
  js: 'babel',
  mjs: 'babel',
  cjs: 'babel',
  jsx: 'babel',
  ts: 'typescript',
  tsx: 'typescript',
  json: 'json',
  css: 'css',
  scss: 'scss',
  less: 'less',
  html: 'html',
  htm: 'html',
  md: 'markdown',
  markdown: 'markdown',
  yml: 'yaml',
  yaml: 'yaml',
};

/** The parser that formats the file on save, or null: other files are saved as typed. */
export function formatterFor(name: string): FormatterParser | null {
  const extension = extensionOf(name);
  return extension === null ? null : (FORMATTERS[extension] ?? null);
}
