// The module guide's Markdown, turned into elements built one by one: headings, paragraphs, lists with task boxes,
// fenced code, tables, inline code and bold. Every piece of text goes in as text, so nothing can become markup.

type Block =
  | { kind: 'heading'; level: number; text: string }
  | { kind: 'paragraph'; text: string }
  | { kind: 'list'; ordered: boolean; items: string[] }
  | { kind: 'code'; language: string; text: string }
  | { kind: 'table'; headers: string[]; rows: string[][] };

const cells = (line: string): string[] =>
  line
    .trim()
    .replace(/^\|/, '')
    .replace(/\|$/, '')
    .split('|')
    .map((cell) => cell.trim());

const LIST_ITEM = /^\s*(?:([-*])|(\d+)\.)\s+(.*)$/;

export function readBlocks(markdown: string): Block[] {
  const lines = markdown.replace(/\r\n?/g, '\n').split('\n');
  const blocks: Block[] = [];
  let i = 0;
  while (i < lines.length) {
    const line = lines[i];
    const fence = /^```(\S*)\s*$/.exec(line);
    if (fence) {
      const body: string[] = [];
      i += 1;
      while (i < lines.length && !/^```\s*$/.test(lines[i])) body.push(lines[i++]);
      i += 1;
      blocks.push({ kind: 'code', language: fence[1], text: body.join('\n') });
      continue;
    }
    const heading = /^(#{1,4})\s+(.*)$/.exec(line);
    if (heading) {
      blocks.push({ kind: 'heading', level: heading[1].length, text: heading[2].trim() });
      i += 1;
      continue;
    }
    if (
      line.trim().startsWith('|') &&
      /^\s*\|?[\s:|-]+\|?\s*$/.test(lines[i + 1] ?? '') &&
      lines[i + 1].includes('-')
    ) {
      const headers = cells(line);
      const rows: string[][] = [];
      i += 2;
      while (i < lines.length && lines[i].trim().startsWith('|')) rows.push(cells(lines[i++]));
      blocks.push({ kind: 'table', headers, rows });
      continue;
    }
    const item = LIST_ITEM.exec(line);
    if (item) {
      const ordered = item[2] !== undefined;
      const items: string[] = [];
      while (i < lines.length) {
        const next = LIST_ITEM.exec(lines[i]);
        if (next) items.push(next[3]);
        else if (/^\s+\S/.test(lines[i]) && items.length > 0) items[items.length - 1] += ' ' + lines[i].trim();
        else break;
        i += 1;
      }
      blocks.push({ kind: 'list', ordered, items });
      continue;
    }
    if (line.trim() === '') {
      i += 1;
      continue;
    }
    const paragraph: string[] = [];
    while (
      i < lines.length &&
      lines[i].trim() !== '' &&
      !/^(#{1,4}\s|```|\s*\|)/.test(lines[i]) &&
      !LIST_ITEM.test(lines[i])
    ) {
      paragraph.push(lines[i++].trim());
    }
    blocks.push({ kind: 'paragraph', text: paragraph.join(' ') });
  }
  return blocks;
}

/** Inline code and bold, as elements; the rest as text nodes. */
function appendInline(document: Document, parent: Node, text: string): void {
  const pattern = /`([^`]+)`|\*\*([^*]+)\*\*/g;
  let last = 0;
  for (const match of text.matchAll(pattern)) {
    if (match.index > last) parent.appendChild(document.createTextNode(text.slice(last, match.index)));
    const element = document.createElement(match[1] !== undefined ? 'code' : 'strong');
    element.textContent = match[1] ?? match[2];
    parent.appendChild(element);
    last = match.index + match[0].length;
  }
  if (last < text.length) parent.appendChild(document.createTextNode(text.slice(last)));
}

export function renderGuide(document: Document, markdown: string): DocumentFragment {
  const fragment = document.createDocumentFragment();
  for (const block of readBlocks(markdown)) {
    switch (block.kind) {
      case 'heading': {
        const element = document.createElement(`h${Math.min(block.level + 1, 5)}`);
        appendInline(document, element, block.text);
        fragment.appendChild(element);
        break;
      }
      case 'paragraph': {
        const element = document.createElement('p');
        appendInline(document, element, block.text);
        fragment.appendChild(element);
        break;
      }
      case 'list': {
        const list = document.createElement(block.ordered ? 'ol' : 'ul');
        for (const text of block.items) {
          const entry = document.createElement('li');
          const task = /^\[([ xX])\]\s+(.*)$/.exec(text);
          if (task) {
            const box = document.createElement('input');
            box.type = 'checkbox';
            box.disabled = true;
            box.checked = task[1] !== ' ';
            entry.appendChild(box);
            appendInline(document, entry, ' ' + task[2]);
          } else {
            appendInline(document, entry, text);
          }
          list.appendChild(entry);
        }
        fragment.appendChild(list);
        break;
      }
      case 'code': {
        const pre = document.createElement('pre');
        const code = document.createElement('code');
        if (block.language) code.dataset['language'] = block.language;
        code.textContent = block.text;
        pre.appendChild(code);
        fragment.appendChild(pre);
        break;
      }
      case 'table': {
        const table = document.createElement('table');
        const head = table.createTHead().insertRow();
        for (const text of block.headers) {
          const cell = document.createElement('th');
          appendInline(document, cell, text);
          head.appendChild(cell);
        }
        const body = table.createTBody();
        for (const row of block.rows) {
          const line = body.insertRow();
          for (const text of row) appendInline(document, line.insertCell(), text);
        }
        fragment.appendChild(table);
        break;
      }
    }
  }
  return fragment;
}
