import { describe, expect, it } from 'vitest';
import { DEFAULT_SPOTS } from '../core/settings/appearance-defaults';
import {
  DEFAULT_RECORD,
  beamCentre,
  freeRadiusProperties,
  loadAppearance,
  spotColor,
  spotGradient,
  type Spot,
} from './appearance-rules';

const spot = (over: Partial<Spot> = {}): Spot => ({ ...DEFAULT_SPOTS[0], ...over });

describe('the appearance load rules', () => {
  it.each<[string, unknown, Partial<typeof DEFAULT_RECORD>]>([
    ['nothing readable', 'garbage', DEFAULT_RECORD],
    ['an array', [1, 2], DEFAULT_RECORD],
    ['the intensity named "marque"', { intensity: 'marque' }, { intensity: 72 }],
    ['the intensity named "doux"', { intensity: 'doux' }, { intensity: 35 }],
    ['an intensity rounded and clamped', { intensity: 140.6 }, { intensity: 100 }],
    ['an intensity as other text', { intensity: 'fort' }, { intensity: 35 }],
    ['an unknown gradient', { gradient: 'plasma' }, { gradient: 'none' }],
    ['a radius beyond its range', { radiusPx: 99 }, { radiusPx: 24 }],
    ['a radius as text', { radiusPx: '8' }, { radiusPx: 12 }],
    ['colours that are not both six-digit', { colors: { from: '#fff', to: '#000000' } }, { colors: null }],
    [
      'colours both six-digit',
      { colors: { from: '#112233', to: '#445566' } },
      { colors: { from: '#112233', to: '#445566' } },
    ],
    ['a hostile mark colour', { markColor: 'red;--x:1' }, { markColor: null }],
    ['a mark colour with a bracket', { markColor: '#fff)' }, { markColor: null }],
    ['a remote mark picture', { markImage: 'url(http://example.org/x.png)' }, { markImage: null }],
    ['an SVG mark picture', { markImage: 'data:image/svg+xml;base64,PHN2Zz4=' }, { markImage: null }],
    ['a quote inside the base64', { markImage: 'data:image/png;base64,AAA")' }, { markImage: null }],
    ['a PNG mark picture', { markImage: 'data:image/png;base64,AAAA' }, { markImage: 'data:image/png;base64,AAAA' }],
    ['a watermark that is not a boolean', { watermark: 'yes' }, { watermark: false }],
    ['an empty list of spots', { spots: [] }, { spots: DEFAULT_SPOTS }],
  ])('%s', (_case, stored, expected) => {
    expect(loadAppearance(stored)).toMatchObject(expected);
  });

  it('takes the first six spots and checks each field, falling back to the default spot at the same index', () => {
    const stored: Record<string, unknown>[] = Array.from({ length: 7 }, (_, i) => ({ ...DEFAULT_SPOTS[0], x: i }));
    stored[0] = { ...stored[0], x: 500 };
    stored[1] = { ...stored[1], x: 'left' };
    stored[2] = { ...stored[2], shape: 'blob', color: '1', tint: '#abc', alpha: 5 };
    const { spots } = loadAppearance({ spots: stored });
    expect(spots).toHaveLength(6);
    expect(spots[0].x).toBe(120);
    expect(spots[1].x).toBe(DEFAULT_SPOTS[1].x);
    expect(spots[2]).toMatchObject({ shape: 'spot', color: 0, tint: null, alpha: 10 });
  });
});

describe('the CSS values made from the record', () => {
  it.each<[number, string[]]>([
    [0, ['0px', '0px', '0px', '6px', '9px', '12px', '18px']],
    [12, ['12px', '7px', '5px', '7px', '11px', '14px', '21px']],
    [24, ['24px', '15px', '9px', '9px', '14px', '18px', '27px']],
  ])('the free radius %i px', (radius, values) => {
    expect(Object.values(freeRadiusProperties(radius))).toEqual(values);
  });

  it.each<[string, Partial<Spot>, string]>([
    ['the first glow at full strength', {}, 'var(--glow)'],
    ['the second glow at half strength', { color: 1, alpha: 50 }, 'color-mix(in srgb, var(--glow2) 50%, transparent)'],
    ['a tint', { tint: '#ff0000', alpha: 100 }, 'rgba(255, 0, 0, 0.62)'],
    ['a tint at most opaque', { tint: '#00ff00', alpha: 200 }, 'rgba(0, 255, 0, 1)'],
  ])('%s', (_case, over, colour) => expect(spotColor(spot(over))).toBe(colour));

  it.each<[number, number, number, number]>([
    [50, 50, 90, 50],
    [100, 50, 90, 100],
    [50, 0, 0, 100],
    [0, 100, 45, 0],
  ])('a beam at x %i, y %i and %i degrees is centred at %i %%', (x, y, angle, centre) => {
    expect(beamCentre(x, y, angle)).toBeCloseTo(centre, 6);
  });

  it.each<[Partial<Spot>, string]>([
    [{}, 'radial-gradient(55% 55% at 10% 0%, var(--glow), transparent 68%)'],
    [{ shape: 'edge', size: 50 }, 'radial-gradient(120% 25% at 10% 0%, var(--glow), transparent 70%)'],
    [
      { shape: 'ring', size: 40 },
      'radial-gradient(40% 40% at 10% 0%, transparent 40%, var(--glow) 58%, transparent 78%)',
    ],
    [
      { shape: 'beam', x: 50, y: 50, angle: 90, size: 30 },
      'linear-gradient(90deg, transparent 35%, var(--glow) 50%, transparent 65%)',
    ],
  ])('the gradient of %j', (over, css) => expect(spotGradient(spot(over))).toBe(css));
});
