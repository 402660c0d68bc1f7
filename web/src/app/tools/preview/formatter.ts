// The code formatter of format on save: its core and only the parsers a file needs, each loaded on first use and
// kept. It runs with its default options.
import type { Plugin } from 'prettier';
import type { FormatterParser } from './file-kinds';

const estree = () => import('prettier/plugins/estree');
const babel = () => import('prettier/plugins/babel');
const postcss = () => import('prettier/plugins/postcss');

const PLUGINS: Readonly<Record<FormatterParser, readonly (() => Promise<unknown>)[]>> = {
  babel: [babel, estree],
  json: [babel, estree],
  typescript: [() => import('prettier/plugins/typescript'), estree],
  css: [postcss],
  scss: [postcss],
  less: [postcss],
  // Embedded style sheets and scripts are formatted too.
  html: [() => import('prettier/plugins/html'), postcss, babel, estree],
  markdown: [() => import('prettier/plugins/markdown')],
  yaml: [() => import('prettier/plugins/yaml')],
};

/** The text formatted with the parser; rejects when the parser cannot read it. */
export async function formatText(text: string, parser: FormatterParser): Promise<string> {
  const [{ format }, ...plugins] = await Promise.all([
    import('prettier/standalone'),
    ...PLUGINS[parser].map((load) => load()),
  ]);
  return format(text, { parser, plugins: plugins as Plugin[] });
}
