import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';
import { installFakeHost } from '../../../testing/fake-host';
import { renderMarkdown } from './markdown-engine';
import { MarkdownView } from './markdown-view';

/** The rendered source as a DOM to look into. */
function rendered(source: string): HTMLElement {
  const box = document.createElement('div');
  box.innerHTML = renderMarkdown(source);
  return box;
}

describe('rendering server Markdown', () => {
  it('follows GitHub’s flavour: tables, task boxes as squares, no hard breaks, coloured fences', () => {
    const box = rendered('a\nb\n\n| x |\n|---|\n| 1 |\n\n- [x] done\n- [ ] todo\n\n```ts extra\nlet a = 1;\n```\n\n```nope\n<b>\n```\n');
    expect(box.querySelector('p')?.innerHTML).toBe('a\nb');
    expect(box.querySelector('td')?.textContent).toBe('1');
    expect([...box.querySelectorAll('.md-task')].map((task) => task.className)).toEqual(['md-task md-task--done', 'md-task']);
    expect(box.querySelector('input')).toBeNull();
    const [coloured, plain] = box.querySelectorAll('pre.md-code code');
    expect(coloured.querySelector('.token.keyword')?.textContent).toBe('let');
    expect(plain.innerHTML).toBe('&lt;b&gt;');
  });

  it.each([
    ['an image with a handler', '<img src="x.png" onerror="alert(1)">', (box: HTMLElement) => box.querySelector('img')?.getAttribute('onerror') ?? null],
    ['a script', '<script>alert(1)</script>x', (box: HTMLElement) => box.querySelector('script')],
    ['a javascript link', '[go](javascript:alert(1))', (box: HTMLElement) => box.querySelector('a')?.getAttribute('href') ?? null],
    ['a disguised javascript link', '<a href="  JaVa&#115;cript:alert(1)">go</a>', (box: HTMLElement) => box.querySelector('a')?.getAttribute('href') ?? null],
    ['a data link', '[go](data:text/html;base64,PHNjcmlwdD4=)', (box: HTMLElement) => box.querySelector('a')?.getAttribute('href') ?? null],
    ['another scheme', '[go](file:///etc/passwd)', (box: HTMLElement) => box.querySelector('a')?.getAttribute('href') ?? null],
    ['a form', '<form action="https://x"><button>b</button></form>', (box: HTMLElement) => box.querySelector('form, button')],
    ['a frame', '<iframe src="https://x"></iframe>', (box: HTMLElement) => box.querySelector('iframe')],
    ['inline SVG with a script', '<svg><script>alert(1)</script><a xlink:href="javascript:x"><text>t</text></a></svg>', (box: HTMLElement) => box.querySelector('svg, script')],
    ['a style', '<p style="position:fixed">x</p><style>*{}</style>', (box: HTMLElement) => box.querySelector('[style], style')],
  ])('makes %s inert', (_what, source, left) => {
    expect(left(rendered(source))).toBeNull();
  });

  it.each([
    ['https://example.org/a', 'https://example.org/a'],
    ['mailto:ops@example.org', 'mailto:ops@example.org'],
    ['#install', '#install'],
    ['docs/setup.md', 'docs/setup.md'],
  ])('keeps the link %s', (href, kept) => {
    expect(rendered(`[go](${href})`).querySelector('a')?.getAttribute('href')).toBe(kept);
  });

  it('keeps an SVG picture as an image only', () => {
    const img = rendered('![logo](logo.svg)').querySelector('img');
    expect(img?.getAttribute('src')).toBe('logo.svg');
  });
});

describe('app-markdown-view', () => {
  it('never navigates: the web and mail go to the system, other links do nothing', async () => {
    const host = installFakeHost(() => null);
    const fixture = TestBed.createComponent(MarkdownView);
    fixture.componentRef.setInput('html', renderMarkdown('[a](https://example.org) [m](MAILTO:x@y.z) [r](docs/a.md) [j](#top)'));
    fixture.detectChanges();
    const clicks = [...(fixture.nativeElement as HTMLElement).querySelectorAll('a')].map((link) => {
      const click = new MouseEvent('click', { bubbles: true, cancelable: true });
      link.dispatchEvent(click);
      return click.defaultPrevented;
    });
    expect(clicks).toEqual([true, true, true, true]);
    await expect
      .poll(() => host.callsTo('plugin:opener|open_url').map((call) => (call.args as { url: string }).url))
      .toEqual(['https://example.org', 'MAILTO:x@y.z']);
  });
});
