import { describe, expect, it } from 'vitest';
import { blackToTransparent } from './login-motif-pixels';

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
