// The connect page's motif is a clip on black made to lie over the page. Its frames are drawn here rather than
// decoded: a media pipeline stalled the window at start, and three soft glows need no codec.

/** Side of a frame in pixels: small on purpose, every frame is recoloured and the glows scale up softly. */
export const MOTIF_SIZE = 128;
/** One loop, seamless: every glow makes a whole number of turns in it. */
export const MOTIF_LOOP_MS = 6000;
/** Frames a second: the glows drift slowly, so more would only cost. */
export const MOTIF_FPS = 12;

interface Glow {
  phase: number;
  turns: number;
  radius: number;
  /** How much of the glow goes into red, green and blue. */
  mix: readonly [number, number, number];
}

const GLOWS: readonly Glow[] = [
  { phase: 0, turns: 1, radius: 35, mix: [1.0, 0.5, 0.0] },
  { phase: 0.33, turns: -1, radius: 25, mix: [0.0, 0.9, 0.2] },
  { phase: 0.66, turns: 2, radius: 40, mix: [0.3, 0.6, 1.0] },
];

/** Paints the frame at `timeMs` into `pixels` (RGBA, MOTIF_SIZE squared, opaque, on black). */
export function drawMotifFrame(pixels: Uint8ClampedArray, timeMs: number): void {
  const size = MOTIF_SIZE;
  const centre = size / 2;
  const loop = (((timeMs % MOTIF_LOOP_MS) + MOTIF_LOOP_MS) % MOTIF_LOOP_MS) / MOTIF_LOOP_MS;
  const points = GLOWS.map((glow) => {
    const angle = 2 * Math.PI * (glow.turns * loop + glow.phase);
    return { x: centre + glow.radius * Math.cos(angle), y: centre + glow.radius * Math.sin(angle), mix: glow.mix };
  });
  let i = 0;
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      let r = 0;
      let g = 0;
      let b = 0;
      for (const point of points) {
        const dx = x - point.x;
        const dy = y - point.y;
        const light = Math.exp(-(dx * dx + dy * dy) / 290);
        r += point.mix[0] * light;
        g += point.mix[1] * light;
        b += point.mix[2] * light;
      }
      pixels[i] = 255 * Math.min(1, r);
      pixels[i + 1] = 255 * Math.min(1, g);
      pixels[i + 2] = 255 * Math.min(1, b);
      pixels[i + 3] = 255;
      i += 4;
    }
  }
}

// Each pixel keeps its hue at full brightness and takes its brightness as opacity, so black vanishes and dim glows
// stay soft.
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
