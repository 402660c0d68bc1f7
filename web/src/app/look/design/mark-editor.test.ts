import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it } from 'vitest';
import { installFakeHost } from '../../../testing/fake-host';
import { APPEARANCE_KEY, AppearanceService } from '../appearance-service';
import { MarkEditor } from './mark-editor';
import { MarkPictureReader, type PictureCodec } from './mark-picture';

afterEach(() => document.documentElement.removeAttribute('style'));

const PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk';
const STORED = 'data:image/webp;base64,UklGRiQAAABXRUJQ';
const goodCodec: PictureCodec = {
  decode: async () => ({ width: 6000, height: 4000, picture: 0 }),
  encode: () => STORED,
};

async function drawn(files: Record<string, { size: number; base64?: string; error?: string }>, picked: unknown) {
  const host = installFakeHost((cmd, args) => {
    if (cmd === 'plugin:dialog|open') return picked;
    const file = files[String(args['path'])];
    if (cmd === 'local_stat') return { exists: true, isDir: false, size: file.size, mtime: 0 };
    if (cmd === 'local_read_base64') {
      if (file.error) throw file.error;
      return file.base64;
    }
    return null;
  });
  const appearance = TestBed.inject(AppearanceService);
  appearance.update({ watermark: true });
  TestBed.inject(MarkPictureReader).codec = goodCodec;
  const fixture = TestBed.createComponent(MarkEditor);
  await fixture.whenStable();
  const element = fixture.nativeElement as HTMLElement;
  const redraw = async () => {
    fixture.changeDetectorRef.markForCheck();
    await fixture.whenStable();
  };
  const choose = async () => {
    await fixture.componentInstance.choose();
    await redraw();
  };
  const problem = () => element.querySelector('[data-mark="problem"]')?.textContent?.trim() ?? null;
  return { host, appearance, fixture, element, redraw, choose, problem };
}

describe('the mark editor', () => {
  it('takes a chosen picture: drawn as itself, shown, a first picture at opacity 14, and stored', async () => {
    const { host, appearance, element, choose, problem } = await drawn(
      { '/p/big.png': { size: 9_000_000, base64: PNG } },
      '/p/big.png',
    );
    expect(element.querySelector('[data-mark="choose"]')!.textContent!.trim()).toBe('Choisir une image');
    await choose();
    expect(host.callsTo('local_read_base64')[0].args).toEqual({ path: '/p/big.png' });
    expect(appearance.appearance()).toMatchObject({
      markImage: STORED,
      markMode: 'image',
      watermark: true,
      markOpacity: 14,
    });
    expect(problem()).toBeNull();
    expect(element.querySelector('[data-mark="preview"] img')!.getAttribute('src')).toBe(STORED);
    expect(element.querySelector('[data-mark="choose"]')!.textContent!.trim()).toBe('Changer l’image');
    // Drawn as a picture, the tint has no say.
    expect(element.querySelector('[data-mark="tint"]')).toBeNull();
    TestBed.tick();
    expect(JSON.parse(localStorage.getItem(APPEARANCE_KEY)!).markImage).toBe(STORED);

    // A second picture keeps the opacity the user has.
    appearance.update({ markOpacity: 20 });
    await choose();
    expect(appearance.markOpacity()).toBe(20);
  });

  it.each([
    ['larger than 20 MiB', { size: 20_971_521, base64: PNG }, 'L’image dépasse 20 Mio.'],
    ['not a picture', { size: 10, base64: btoa('hello') }, 'Cette image n’a pas pu être lue.'],
    [
      'refused by the reader',
      { size: 0, error: "Ouverture de /p/x impossible : ce n'est pas un fichier ordinaire" },
      "Ouverture de /p/x impossible : ce n'est pas un fichier ordinaire",
    ],
  ])(
    'leaves the watermark as it was for a file %s, with the reason until a picture is read',
    async (_, file, reason) => {
      const { host, appearance, choose, problem, element, redraw } = await drawn(
        { '/p/x': file, '/p/ok.png': { size: 10, base64: PNG } },
        '/p/x',
      );
      const before = appearance.appearance();
      await choose();
      expect(appearance.appearance()).toEqual(before);
      expect(problem()).toBe(reason);
      if (file.size > 20_971_520) expect(host.callsTo('local_read_base64')).toHaveLength(0);

      // Cancelling the dialog changes nothing, the reason included.
      installFakeHost(() => null);
      await choose();
      expect(problem()).toBe(reason);

      installFakeHost((cmd) =>
        cmd === 'plugin:dialog|open' ? '/p/ok.png' : cmd === 'local_stat' ? { size: 10 } : PNG,
      );
      await choose();
      expect(problem()).toBeNull();
      expect(appearance.markImage()).toBe(STORED);

      element.querySelector<HTMLButtonElement>('[data-mark="glyph"]')!.click();
      await redraw();
      expect(appearance.markImage()).toBeNull();
      expect(element.querySelector('[data-mark="preview"] .glyph')).not.toBeNull();
    },
  );

  it('tints the silhouette, back to auto, and offers translucent panels while they are opaque', async () => {
    const { appearance, element, redraw } = await drawn({}, null);
    appearance.update({ markOpacity: 7 });
    await redraw();
    element.querySelector<HTMLButtonElement>('[data-mark="tint"] [data-color="swatch"]')!.click();
    await redraw();
    const hex = element.querySelector<HTMLInputElement>('[data-mark="tint"] [data-field="hex"]')!;
    // The text colour in effect, white where it cannot be read (as here, without a style sheet).
    expect(hex.value).toBe('#ffffff');
    hex.value = '#336699';
    hex.dispatchEvent(new Event('change'));
    await redraw();
    expect(appearance.markColor()).toBe('#336699');
    element.querySelector<HTMLButtonElement>('[data-mark="auto"]')!.click();
    await redraw();
    expect(appearance.markColor()).toBeNull();

    element.querySelector<HTMLButtonElement>('[data-mark="translucent"]')!.click();
    await redraw();
    expect(appearance.panels()).toBe('translucide');
    expect(element.querySelector('[data-mark="translucent"]')).toBeNull();
  });
});
