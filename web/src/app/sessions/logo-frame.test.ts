import { describe, expect, it } from 'vitest';
import {
  MAX_LOGO_CHARS,
  START_FRAME,
  clampFrame,
  decodeFailure,
  encodeLogo,
  fileRefusal,
  placement,
  zoomWithin,
} from './logo-frame';

const frame = (zoom: number, x: number, y: number) => ({ zoom, offset: { x, y } });

describe('logo framing', () => {
  it('fits the picture whole at zoom 100, centred, then scales and moves it', () => {
    expect(placement(200, 100, 128, START_FRAME)).toEqual({ x: 0, y: 32, width: 128, height: 64 });
    expect(placement(200, 100, 128, frame(200, 0.25, 0))).toEqual({ x: -64 + 32, y: 0, width: 256, height: 128 });
  });

  it.each([
    // A picture twice as wide as high: at 100 it spans the width and moves up or down by a quarter at most.
    ['wide at 100', 200, 100, frame(100, 0.4, -0.4), { x: 0, y: -0.25 }],
    // At 200 it fills the height exactly and may move sideways by half the side, no longer up or down.
    ['wide at 200', 200, 100, frame(200, -0.9, 0.3), { x: -0.5, y: 0 }],
    ['square at 50 stays inside', 100, 100, frame(50, 0.3, -0.1), { x: 0.25, y: -0.1 }],
    ['tall at 300', 100, 200, frame(300, 0.6, 0.6), { x: 0.25, y: 0.6 }],
  ])('clamps the offset: %s', (_name, width, height, asked, offset) => {
    const clamped = clampFrame(width, height, asked);
    expect(clamped.zoom).toBe(asked.zoom);
    expect(clamped.offset.x).toBeCloseTo(offset.x);
    expect(clamped.offset.y).toBeCloseTo(offset.y);
  });

  it('keeps the zoom on the slider’s steps and range', () => {
    expect([zoomWithin(12), zoomWithin(103), zoomWithin(999)]).toEqual([50, 105, 300]);
  });

  it.each([
    [{ type: 'text/plain', size: 10 }, 'notImage'],
    [{ type: 'image/png', size: 9 * 1024 * 1024 }, 'tooLarge'],
    [{ type: 'image/png', size: 8 * 1024 * 1024 }, null],
  ])('refuses before decoding: %o', (file, refusal) => {
    expect(fileRefusal(file)).toBe(refusal);
  });

  it('names an undecodable SVG apart from other unreadable pictures', () => {
    expect([decodeFailure('image/svg+xml'), decodeFailure('image/png')]).toEqual(['svgUndecodable', 'unreadable']);
  });

  it('encodes WebP, falls back to PNG without the encoder, and refuses a square still too heavy', () => {
    const canvas = (webp: boolean, length = 100) => ({
      toDataURL: (type: string) =>
        (type === 'image/webp' && webp ? 'data:image/webp;base64,' : 'data:image/png;base64,').padEnd(length, 'A'),
    });
    expect(encodeLogo(canvas(true))).toEqual({ logo: 'data:image/webp;base64,'.padEnd(100, 'A') });
    expect(encodeLogo(canvas(false))).toEqual({ logo: 'data:image/png;base64,'.padEnd(100, 'A') });
    expect(encodeLogo(canvas(true, MAX_LOGO_CHARS + 1))).toEqual({ failure: 'tooLargeReduced' });
  });
});
