// A highlighter's tokens drawn as one piece of HTML per line: escaped text in token spans, every span closed at the
// end of its line and opened again on the next, so that any run of lines can be drawn alone.

/** A token as the highlighter gives it: a type, its aliases, and its content (text or further tokens). */
export interface ColourToken {
  readonly type: string;
  readonly alias?: string | string[];
  readonly content: TokenContent;
  readonly length: number;
}
export type TokenContent = string | ColourToken | readonly (string | ColourToken)[];

function escape(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/\u00a0/g, ' ');
}

/** The lines of the tokens' text (split at line feeds), each as HTML. */
export function tokenLines(tokens: TokenContent): string[] {
  const lines: string[] = [];
  const open: string[] = [];
  let line = '';
  const text = (piece: string): void => {
    const parts = piece.split('\n');
    line += escape(parts[0]);
    for (let index = 1; index < parts.length; index++) {
      lines.push(line + '</span>'.repeat(open.length));
      line = open.join('') + escape(parts[index]);
    }
  };
  const walk = (content: TokenContent): void => {
    if (typeof content === 'string') return text(content);
    if (Array.isArray(content)) {
      for (const item of content as readonly (string | ColourToken)[]) walk(item);
      return;
    }
    const token = content as ColourToken;
    const aliases = token.alias === undefined ? [] : Array.isArray(token.alias) ? token.alias : [token.alias];
    const tag = `<span class="${['token', token.type, ...aliases].join(' ')}">`;
    open.push(tag);
    line += tag;
    walk(token.content);
    open.pop();
    line += '</span>';
  };
  walk(tokens);
  lines.push(line);
  return lines;
}
