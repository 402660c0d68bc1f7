import { describe, expect, it } from 'vitest';
import {
  contrastGrade,
  contrastRatio,
  hexToRgb,
  hslFields,
  hsvToRgb,
  parseHex,
  readRecentColors,
  rgbFields,
  rgbToHex,
  rgbToHsl,
  rgbToHsv,
  stepHue,
  stepUnit,
  withRecentColor,
} from './color-math';

describe('colour maths', () => {
  it.each([
    ['#abc', '#aabbcc'],
    ['abc', '#aabbcc'],
    ['12AB34', '#12ab34'],
    [' #12ab34 ', '#12ab34'],
    ['#12ab3', null],
    ['#abcd', null],
    ['#12ab34ff', null],
    ['red', null],
    ['#fff)', null],
    ['', null],
  ])('reads the typed hex %j as %j', (text, expected) => {
    expect(parseHex(text)).toBe(expected);
  });

  it.each([
    [['300', '-4', '127.6'], '#ff0080'],
    [['0', '0', '0'], '#000000'],
    [['12', 'x', '0'], null],
    [['12', '', '0'], null],
  ])('rounds and clamps the R, G, B fields %j to %j', (fields, expected) => {
    expect(rgbFields(fields[0], fields[1], fields[2])).toBe(expected);
  });

  it.each([
    [['400', '100', '50'], '#ff0000'],
    [['120', '150', '-10'], '#000000'],
    [['240', '100', '50'], '#0000ff'],
    [['0', '0', '100'], '#ffffff'],
    [['a', '0', '0'], null],
  ])('clamps the H, S, L fields %j to %j', (fields, expected) => {
    expect(hslFields(fields[0], fields[1], fields[2])).toBe(expected);
  });

  it.each(['#000000', '#ffffff', '#12ab34', '#5fc79b', '#d81e4a', '#808080', '#0000ff'])(
    'goes round HSV and HSL and back for %s',
    (hex) => {
      const rgb = hexToRgb(hex);
      expect(rgbToHex(hsvToRgb(rgbToHsv(rgb)))).toBe(hex);
      const hsl = rgbToHsl(rgb);
      expect(hslFields(String(hsl.h), String(hsl.s), String(hsl.l))).toBe(hex);
    },
  );

  it.each([
    [359, 1, 0],
    [0, -1, 359],
    [355, 10, 5],
    [5, -10, 355],
    [120, 1, 121],
  ])('moves the hue %d by %d to %d', (hue, by, expected) => {
    expect(stepHue(hue, by)).toBe(expected);
  });

  it.each([
    [0.99, 0.1, 1],
    [0.05, -0.1, 0],
    [0.2, 0.1, 0.3],
    [0.5, -0.01, 0.49],
  ])('moves a saturation or brightness %d by %d to %d', (value, by, expected) => {
    expect(stepUnit(value, by)).toBe(expected);
  });

  it.each([
    ['#000000', '#ffffff', 21, 'AAA'],
    ['#777777', '#ffffff', 4.48, 'AA18'],
    ['#767676', '#ffffff', 4.54, 'AA'],
    ['#5fc79b', '#000000', 10.13, 'AAA'],
    ['#959595', '#ffffff', 2.96, 'low'],
    ['#123456', '#123456', 1, 'low'],
  ] as const)('grades %s on %s: %d, %s', (a, b, ratio, grade) => {
    expect(contrastRatio(a, b)).toBeCloseTo(ratio, 1);
    expect(contrastRatio(b, a)).toBeCloseTo(ratio, 1);
    expect(contrastGrade(contrastRatio(a, b))).toBe(grade);
  });

  it('grades on the exact ratio, not on the rounded one shown', () => {
    expect(contrastGrade(6.96)).toBe('AA');
    expect(contrastGrade(7)).toBe('AAA');
    expect(contrastGrade(2.999)).toBe('low');
  });

  it('keeps at most eight recent colours, the newest first, each once', () => {
    let list: string[] = [];
    for (const colour of ['#000001', '#000002', '#000003', '#000004', '#000005', '#000006', '#000007', '#000008']) {
      list = withRecentColor(list, colour);
    }
    list = withRecentColor(list, '#000003');
    expect(list).toEqual(['#000003', '#000008', '#000007', '#000006', '#000005', '#000004', '#000002', '#000001']);
    list = withRecentColor(list, '#ABCDEF');
    expect(list).toHaveLength(8);
    expect(list[0]).toBe('#abcdef');
    expect(list).not.toContain('#000001');
  });

  it.each([
    ['["#aabbcc","red",3,"#AABBCC","#fff","#112233"]', ['#aabbcc', '#112233']],
    ['{"a":1}', []],
    ['not json', []],
    [null, []],
    [JSON.stringify(Array.from({ length: 12 }, (_, i) => `#00000${i.toString(16)}`)), 8],
  ] as const)('reads the stored recent colours %j', (text, expected) => {
    const read = readRecentColors(text);
    if (typeof expected === 'number') expect(read).toHaveLength(expected);
    else expect(read).toEqual(expected);
  });
});
