import { describe, expect, it } from 'vitest';
import {
  DEFAULT_SETTINGS,
  idleMinutesFromInput,
  loadSettings,
  parallelFromInput,
  trashDaysFromInput,
  type Settings,
} from './settings-record';

const stored = (record: Record<string, unknown>) => JSON.stringify(record);

describe('loading the settings record', () => {
  it.each<[string, string | null, Partial<Settings>]>([
    ['nothing stored', null, {}],
    ['text that is not JSON', '{showHidden: true', {}],
    ['JSON that is not an object', '[true, 4]', {}],
    ['JSON null', 'null', {}],
    [
      'stored flags and texts',
      stored({ showHidden: true, formatOnSave: false, editorApp: 'code' }),
      { showHidden: true, formatOnSave: false, editorApp: 'code' },
    ],
    ['a flag of the wrong type', stored({ notifications: 'non' }), {}],
    ['font size snapped to a half', stored({ terminalFontSize: 13.3 }), { terminalFontSize: 13.5 }],
    ['font size above the range', stored({ terminalFontSize: 20 }), { terminalFontSize: 16 }],
    ['font size as a text', stored({ terminalFontSize: '14' }), { terminalFontSize: 11 }],
    ['line height snapped to 0.05', stored({ terminalLineHeight: 1.33 }), { terminalLineHeight: 1.35 }],
    ['line height below the range', stored({ terminalLineHeight: 0.4 }), { terminalLineHeight: 1.2 }],
    ['parallel transfers rounded and clamped', stored({ parallelTransfers: 12.7 }), { parallelTransfers: 8 }],
    ['parallel transfers of zero', stored({ parallelTransfers: 0 }), { parallelTransfers: 1 }],
    ['trash days clamped', stored({ trashDays: 900 }), { trashDays: 365 }],
    ['negative trash days', stored({ trashDays: -4 }), { trashDays: 0 }],
    ['idle minutes above what the back end takes', stored({ idleMinutes: 999 }), { idleMinutes: 240 }],
    ['idle minutes below zero', stored({ idleMinutes: -5 }), { idleMinutes: 0 }],
    ['idle minutes with a fraction', stored({ idleMinutes: 29.6 }), { idleMinutes: 30 }],
    ['idle minutes as a text', stored({ idleMinutes: '30' }), { idleMinutes: 15 }],
    ['idle minutes of zero (never close)', stored({ idleMinutes: 0 }), { idleMinutes: 0 }],
    ['a cursor of the three', stored({ terminalCursor: 'block' }), { terminalCursor: 'block' }],
    ['an unknown cursor', stored({ terminalCursor: 'beam' }), { terminalCursor: 'underline' }],
    [
      'an unknown display, prompt and shape',
      stored({ terminalDisplay: 'x', terminalPrompt: 1, terminalPromptShape: null }),
      {},
    ],
    [
      'prompt segments in the fixed order',
      stored({ terminalPromptSegments: ['time', 'host', 'weather'] }),
      { terminalPromptSegments: ['host', 'time'] },
    ],
    ['an empty segment list stays empty', stored({ terminalPromptSegments: [] }), { terminalPromptSegments: [] }],
    ['segments that are not a list', stored({ terminalPromptSegments: 'host' }), {}],
    ['lang en', stored({ lang: 'en' }), { lang: 'en' }],
    ['lang EN in capitals', stored({ lang: 'EN' }), { lang: 'fr' }],
    ['lang of another language', stored({ lang: 'de' }), { lang: 'fr' }],
  ])('%s', (_case, text, differences) => {
    expect(loadSettings(text)).toEqual({ ...DEFAULT_SETTINGS, ...differences });
  });
});

describe('what the settings panel stores when typed', () => {
  it.each<[string, (typed: string) => number, string, number]>([
    ['parallel', parallelFromInput, '12.7', 8],
    ['parallel', parallelFromInput, '0', 1],
    ['parallel', parallelFromInput, 'abc', 1],
    ['parallel', parallelFromInput, '3.4', 3],
    ['trash days', trashDaysFromInput, '400', 365],
    ['trash days', trashDaysFromInput, '-3', 0],
    ['trash days', trashDaysFromInput, '12 jours', 12],
    ['trash days', trashDaysFromInput, 'jamais', 0],
    ['idle minutes', idleMinutesFromInput, '300', 240],
    ['idle minutes', idleMinutesFromInput, '', 0],
    ['idle minutes', idleMinutesFromInput, '44.5', 45],
    ['idle minutes', idleMinutesFromInput, 'x', 0],
  ])('%s: %j stores %d', (_field, setter, typed, value) => {
    expect(setter(typed)).toBe(value);
  });
});
