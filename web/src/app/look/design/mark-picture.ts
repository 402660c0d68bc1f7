// The user's own watermark picture: a file of up to 20 MiB read whole, decoded by the web view, scaled so that its
// longer side is at most 920 px and encoded again. The web view may answer a WebP request with a PNG, so the result
// is checked, and scaled down further until it fits the stored limit; what the load rules would drop is never kept.
import { DOCUMENT, Injectable, inject } from '@angular/core';
import { call } from '../../core/commands';
import { isMarkImage } from '../look-checks';

export const MARK_PICTURE_MAX_BYTES = 20_971_520;
export const MARK_PICTURE_SIDE = 920;
/** Each further try keeps this share of the sides, down to this smallest side. */
const SHRINK = 0.75;
const SMALLEST_SIDE = 16;

/** The picture's type told by its first bytes, as base64 begins: nothing but pictures the web view decodes. */
export function pictureType(base64: string): string | null {
  if (base64.startsWith('iVBORw0KGgo')) return 'image/png';
  if (base64.startsWith('/9j/')) return 'image/jpeg';
  if (base64.startsWith('R0lGODdh') || base64.startsWith('R0lGODlh')) return 'image/gif';
  if (base64.startsWith('UklGR') && atobSafe(base64.slice(0, 16)).slice(8, 12) === 'WEBP') return 'image/webp';
  if (base64.startsWith('Qk')) return 'image/bmp';
  return null;
}

function atobSafe(text: string): string {
  try {
    return atob(text);
  } catch {
    return '';
  }
}

/** The sides after scaling so that the longer one is at most `side`, never enlarged, never below 1 px. */
export function fittedSize(width: number, height: number, side: number): { width: number; height: number } {
  const scale = Math.min(1, side / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

/** What the web view does with pictures: decode a data URL, encode the decoded picture at a size. */
export interface PictureCodec {
  decode(dataUrl: string): Promise<{ readonly width: number; readonly height: number; readonly picture: unknown }>;
  encode(picture: unknown, width: number, height: number): string;
}

/** The stored form of the picture, or null when it cannot be read or never fits. */
export async function markPicture(base64: string, codec: PictureCodec): Promise<string | null> {
  const type = pictureType(base64);
  if (type === null) return null;
  let decoded: Awaited<ReturnType<PictureCodec['decode']>>;
  try {
    decoded = await codec.decode(`data:${type};base64,${base64}`);
  } catch {
    return null;
  }
  if (!(decoded.width > 0 && decoded.height > 0)) return null;
  for (let side = MARK_PICTURE_SIDE; side >= SMALLEST_SIDE; side = Math.floor(side * SHRINK)) {
    const size = fittedSize(decoded.width, decoded.height, side);
    const encoded = codec.encode(decoded.picture, size.width, size.height);
    if (isMarkImage(encoded)) return encoded;
    // A type the load rules refuse would not get better smaller.
    if (!/^data:image\/(png|jpeg|webp|gif);base64,/.test(encoded)) return null;
  }
  return null;
}

/** The web view's own: an image element for decoding, a canvas for WebP at quality 0.8. */
export function browserPictureCodec(document: Document): PictureCodec {
  return {
    async decode(dataUrl) {
      const image = document.createElement('img');
      image.src = dataUrl;
      await image.decode();
      return { width: image.naturalWidth, height: image.naturalHeight, picture: image };
    },
    encode(picture, width, height) {
      const canvas = document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      const context = canvas.getContext('2d');
      if (!context) return '';
      context.imageSmoothingQuality = 'high';
      context.drawImage(picture as HTMLImageElement, 0, 0, width, height);
      return canvas.toDataURL('image/webp', 0.8);
    },
  };
}

const PICTURE_EXTENSIONS = ['png', 'jpg', 'jpeg', 'webp', 'gif', 'bmp'];

/** A chosen picture: nothing when the dialog was cancelled, else the stored form or why there is none. */
export type ChosenPicture =
  | { readonly kind: 'cancelled' }
  | { readonly kind: 'picture'; readonly picture: string }
  | { readonly kind: 'too-large' }
  | { readonly kind: 'unreadable' };

@Injectable({ providedIn: 'root' })
export class MarkPictureReader {
  readonly #document = inject(DOCUMENT);
  /** The web view's decoder and encoder; tests hand in their own. */
  codec: PictureCodec = browserPictureCodec(this.#document);

  /** Through the host's dialog; a failure of the reader is thrown with its own text. */
  async choose(filterName: string): Promise<ChosenPicture> {
    const picked = await call('plugin:dialog|open', {
      options: { multiple: false, filters: [{ name: filterName, extensions: PICTURE_EXTENSIONS }] },
    });
    if (typeof picked !== 'string' || picked === '') return { kind: 'cancelled' };
    const { size } = await call('local_stat', { path: picked });
    if ((size ?? 0) > MARK_PICTURE_MAX_BYTES) return { kind: 'too-large' };
    const picture = await markPicture(await call('local_read_base64', { path: picked }), this.codec);
    return picture === null ? { kind: 'unreadable' } : { kind: 'picture', picture };
  }
}
