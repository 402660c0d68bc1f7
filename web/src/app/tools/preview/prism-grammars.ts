// The highlighter with a grammar for every language of the file tables, loaded as one lazy chunk. The grammars
// extend the core's global object, so the order of these imports is the order of their dependencies.
import './prism-manual';
import Prism from 'prismjs/components/prism-core';
import 'prismjs/components/prism-clike';
import 'prismjs/components/prism-markup';
import 'prismjs/components/prism-css';
import 'prismjs/components/prism-javascript';
import 'prismjs/components/prism-jsx';
import 'prismjs/components/prism-typescript';
import 'prismjs/components/prism-tsx';
import 'prismjs/components/prism-json';
import 'prismjs/components/prism-yaml';
import 'prismjs/components/prism-toml';
import 'prismjs/components/prism-ini';
import 'prismjs/components/prism-bash';
import 'prismjs/components/prism-python';
import 'prismjs/components/prism-rust';
import 'prismjs/components/prism-go';
import 'prismjs/components/prism-java';
import 'prismjs/components/prism-c';
import 'prismjs/components/prism-cpp';
import 'prismjs/components/prism-ruby';
import 'prismjs/components/prism-sql';
import 'prismjs/components/prism-markup-templating';
import 'prismjs/components/prism-php';
import 'prismjs/components/prism-scss';
import 'prismjs/components/prism-markdown';
import 'prismjs/components/prism-docker';
import 'prismjs/components/prism-nginx';
import 'prismjs/components/prism-makefile';
import 'prismjs/components/prism-diff';

/**
 * The text's tokens, or null when no grammar has that id. The tokenize hooks run as they do for a whole highlight:
 * templating grammars (PHP in markup) put their placeholders in and take them out there.
 */
export function tokenize(text: string, language: string): Prism.TokenStream | null {
  const grammar = Prism.languages[language];
  if (!grammar) return null;
  const env: Prism.Environment = { code: text, grammar, language };
  Prism.hooks.run('before-tokenize', env);
  env['tokens'] = Prism.tokenize(String(env['code']), env['grammar'] as Prism.Grammar);
  Prism.hooks.run('after-tokenize', env);
  return env['tokens'] as Prism.TokenStream;
}

/** The text coloured as HTML (escaped text in token spans), or null when no grammar has that id. */
export function highlight(text: string, language: string): string | null {
  const grammar = Prism.languages[language];
  return grammar ? Prism.highlight(text, grammar, language) : null;
}
