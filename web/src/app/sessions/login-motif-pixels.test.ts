import { describe, expect, it } from 'vitest';
import { MOTIF_LOOP_MS, MOTIF_SIZE, blackToTransparent, drawMotifFrame } from './login-motif-pixels';

describe('blackToTransparent', () => {
  it.each([
    { name: 'black vanishes', pixel: [0, 0, 0, 255], made: [0, 0, 0, 0] },
    { name: 'white stays whole', pixel: [255, 255, 255, 255], made: [255, 255, 255, 255] },
    { name: 'a dim grey is white, faint', pixel: [50, 50, 50, 255], made: [255, 255, 255, 80] },
    { name: 'a dim colour keeps its hue at full brightness', pixel: [0, 40, 80, 255], made: [0, 128, 255, 128] },
    { name: 'past 160 the opacity is whole', pixel: [200, 100, 0, 255], made: [255, 128, 0, 255] },
  ])('$name', ({ pixel, made }) => {
    const pixels = new Uint8ClampedArray(pixel);
    blackToTransparent(pixels);
    expect([...pixels]).toEqual(made);
  });

  it('converts every pixel of a frame', () => {
    const frame = new Uint8ClampedArray([0, 0, 0, 255, 10, 20, 40, 255]);
    blackToTransparent(frame);
    expect([...frame]).toEqual([0, 0, 0, 0, 64, 128, 255, 64]);
  });
});

describe('drawMotifFrame', () => {
  const frameAt = (timeMs: number): Uint8ClampedArray => {
    const pixels = new Uint8ClampedArray(MOTIF_SIZE * MOTIF_SIZE * 4);
    drawMotifFrame(pixels, timeMs);
    return pixels;
  };

  it('draws glows on black: the corners vanish once converted, the middle of the loop does not', () => {
    const frame = frameAt(0);
    blackToTransparent(frame);
    expect(frame[3]).toBe(0);
    expect(frame[frame.length - 1]).toBe(0);
    let seen = 0;
    for (let i = 3; i < frame.length; i += 4) if (frame[i] > 0) seen++;
    expect(seen).toBeGreaterThan(1000);
  });

  it('loops without a seam and moves between frames', () => {
    expect(frameAt(MOTIF_LOOP_MS)).toEqual(frameAt(0));
    expect(frameAt(-500)).toEqual(frameAt(MOTIF_LOOP_MS - 500));
    expect(frameAt(500)).not.toEqual(frameAt(0));
  });
});
