// The WCAG contrast of two opaque colours, which the theme workshop shows and the terminal themes are held to.

export interface RgbChannels {
  readonly r: number;
  readonly g: number;
  readonly b: number;
}

/** The relative luminance, 0 for black to 1 for white. */
export function relativeLuminance({ r, g, b }: RgbChannels): number {
  const linear = (channel: number) => {
    const c = channel / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

/** (lighter + 0.05) ÷ (darker + 0.05), from 1 to 21. */
export function contrastOf(a: RgbChannels, b: RgbChannels): number {
  const [light, dark] = [relativeLuminance(a), relativeLuminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}
