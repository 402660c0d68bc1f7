// Server Markdown rendered to HTML that cannot act: GitHub-flavoured, no hard breaks, fenced code coloured, task
// boxes as plain squares, then sanitised strictly (no handlers, scripts, forms, frames, styles or inline SVG; links
// only to http, https, mailto, anchors and relative places). Loaded as one lazy chunk.
import DOMPurify from 'dompurify';
import { Marked, type Tokens } from 'marked';
import { languageFor } from './file-kinds';
import { escapeHtml } from './find-in-text';
import { highlight } from './prism-grammars';

const marked = new Marked({ gfm: true, breaks: false, async: false });
marked.use({
  renderer: {
    code({ text, lang }: Tokens.Code): string {
      const word = (lang ?? '').trim().split(/\s+/)[0];
      const language = word === '' ? null : languageFor(`x.${word}`);
      const coloured = language === null ? null : highlight(text, language);
      return `<pre class="md-code"><code>${coloured ?? escapeHtml(text)}</code></pre>\n`;
    },
    checkbox({ checked }: Tokens.Checkbox): string {
      return `<span class="md-task${checked ? ' md-task--done' : ''}"></span> `;
    },
  },
});

/** The web, mail, or a place without a scheme of its own (an anchor, a relative path). */
function safeLink(href: string): boolean {
  if (/^(?:https?:|mailto:)/i.test(href)) return true;
  const colon = href.indexOf(':');
  const cut = href.search(/[/?#]/);
  return colon === -1 || (cut !== -1 && cut < colon);
}

const purifier = DOMPurify();
purifier.addHook('afterSanitizeAttributes', (node) => {
  if (node.tagName === 'A') {
    const href = node.getAttribute('href');
    if (href !== null && !safeLink(href.trim())) node.removeAttribute('href');
    node.setAttribute('rel', 'noopener noreferrer');
  }
});

export function renderMarkdown(source: string): string {
  const html = marked.parse(source) as string;
  return purifier.sanitize(html, {
    USE_PROFILES: { html: true },
    FORBID_TAGS: ['form', 'input', 'button', 'textarea', 'select', 'option', 'iframe', 'frame', 'frameset', 'object', 'embed', 'style', 'link', 'meta', 'base', 'svg', 'math', 'template', 'audio', 'video', 'source'],
    FORBID_ATTR: ['style', 'srcset', 'action', 'formaction', 'xlink:href'],
    ALLOW_DATA_ATTR: false,
  });
}
