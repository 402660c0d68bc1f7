import { describe, expect, it } from 'vitest';
import { MARK_IMAGE_MAX_CHARS } from '../look-checks';
import { fittedSize, markPicture, pictureType, type PictureCodec } from './mark-picture';

const PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk';
const WEBP = btoa('RIFF\x24\x00\x00\x00WEBPVP8 ');

/** A codec whose encoder answers with the given type and a length set by the area drawn. */
function codec(type: string, charsPerPixel: number, size = { width: 6000, height: 4000 }) {
  const drawn: { width: number; height: number }[] = [];
  const fake: PictureCodec = {
    decode: async () => ({ ...size, picture: 'decoded' }),
    encode: (_, width, height) => {
      drawn.push({ width, height });
      const prefix = `data:${type};base64,`;
      const length = Math.min(MARK_IMAGE_MAX_CHARS + 4, Math.round((width * height * charsPerPixel) / 4) * 4);
      return prefix + 'A'.repeat(Math.max(4, length));
    },
  };
  return { fake, drawn };
}

describe('the watermark picture', () => {
  it.each([
    [PNG, 'image/png'],
    ['/9j/4AAQSkZJRg', 'image/jpeg'],
    [btoa('GIF89a....'), 'image/gif'],
    [btoa('GIF87a....'), 'image/gif'],
    [WEBP, 'image/webp'],
    [btoa('RIFF\x24\x00\x00\x00WAVEfmt '), null],
    [btoa('BM6\x00\x00\x00'), 'image/bmp'],
    [btoa('<svg xmlns="http://www.w3.org/2000/svg"/>'), null],
    ['', null],
  ])('tells %j from its first bytes as %j', (base64, expected) => {
    expect(pictureType(base64)).toBe(expected);
  });

  it.each([
    [6000, 4000, 920, { width: 920, height: 613 }],
    [4000, 6000, 920, { width: 613, height: 920 }],
    [300, 200, 920, { width: 300, height: 200 }],
    [10000, 1, 920, { width: 920, height: 1 }],
  ])('fits %d × %d within %d px', (width, height, side, expected) => {
    expect(fittedSize(width, height, side)).toEqual(expected);
  });

  it('keeps a WebP that fits at 920 px', async () => {
    const { fake, drawn } = codec('image/webp', 0.5);
    const picture = await markPicture(PNG, fake);
    expect(picture).toMatch(/^data:image\/webp;base64,A+$/);
    expect(drawn).toEqual([{ width: 920, height: 613 }]);
  });

  it('shrinks a PNG the web view gave for WebP until it fits the stored limit', async () => {
    // 920 × 613 at 4 characters a pixel is 2,255,840: too long; 690 × 460 fits.
    const { fake, drawn } = codec('image/png', 4);
    const picture = await markPicture(WEBP, fake);
    expect(picture!.length).toBeLessThanOrEqual(MARK_IMAGE_MAX_CHARS);
    expect(picture!.startsWith('data:image/png;base64,')).toBe(true);
    expect(drawn.map((size) => size.width)).toEqual([920, 690]);
  });

  it.each([
    ['never fits', codec('image/png', 1_000_000).fake],
    ['an encoder type the load rules refuse', codec('image/bmp', 0.1).fake],
    ['an empty encoding', { decode: async () => ({ width: 10, height: 10, picture: 0 }), encode: () => '' }],
    ['a picture that does not decode', { decode: () => Promise.reject(new Error('bad')), encode: () => '' }],
    ['a picture of no size', { decode: async () => ({ width: 0, height: 0, picture: 0 }), encode: () => '' }],
  ])('gives nothing for %s', async (_, fake: PictureCodec) => {
    expect(await markPicture(PNG, fake)).toBeNull();
  });

  it('gives nothing for a file that is no picture, without decoding it', async () => {
    let decoded = false;
    const fake: PictureCodec = {
      decode: async () => {
        decoded = true;
        return { width: 1, height: 1, picture: 0 };
      },
      encode: () => 'data:image/webp;base64,AAAA',
    };
    expect(await markPicture(btoa('plain text'), fake)).toBeNull();
    expect(decoded).toBe(false);
  });
});
