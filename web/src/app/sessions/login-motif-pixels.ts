// Turns a clip drawn on black into one that lies over the page: each pixel keeps its hue at full brightness and
// takes its brightness as opacity, so black vanishes and dim glows stay soft.
export function blackToTransparent(pixels: Uint8ClampedArray): void {
  for (let i = 0; i < pixels.length; i += 4) {
    const m = Math.max(pixels[i], pixels[i + 1], pixels[i + 2]);
    if (m === 0) {
      pixels[i + 3] = 0;
      continue;
    }
    pixels[i] = (pixels[i] * 255) / m;
    pixels[i + 1] = (pixels[i + 1] * 255) / m;
    pixels[i + 2] = (pixels[i + 2] * 255) / m;
    pixels[i + 3] = Math.min(255, 1.6 * m);
  }
}
