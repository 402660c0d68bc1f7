// A module's rendered view as the panel draws it: copied out of what the worker sent into plain texts, numbers and
// flags, so nothing the module made (getters, prototypes, markup) reaches a template.

export interface ModuleStat {
  readonly label: string;
  readonly value: string;
  readonly ratio?: number;
  readonly warn?: boolean;
}

export interface ModuleSection {
  readonly title?: string;
  readonly text?: string;
  readonly stats?: readonly ModuleStat[];
  readonly table?: { readonly headers: readonly string[]; readonly rows: readonly (readonly string[])[] };
}

export interface ModuleView {
  readonly sections: readonly ModuleSection[];
}

export interface PanelView {
  readonly slug: string;
  readonly moduleName: string;
  /** The slug and ":main". */
  readonly panelId: string;
  readonly title: string;
  readonly view: ModuleView;
}

export const RENDER_SHAPE_REFUSAL = 'ui.render attend { sections: [...] }.';

function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function texts(value: unknown): string[] {
  return Array.isArray(value) ? value.map((cell) => String(cell ?? '')) : [];
}

function textOrUndefined(value: unknown): string | undefined {
  return value === undefined || value === null ? undefined : String(value);
}

function stat(value: unknown): ModuleStat | null {
  if (!isRecord(value)) return null;
  const ratio = typeof value['ratio'] === 'number' && Number.isFinite(value['ratio']) ? value['ratio'] : undefined;
  return {
    label: String(value['label'] ?? ''),
    value: String(value['value'] ?? ''),
    ...(ratio !== undefined && { ratio }),
    ...(value['warn'] === true && { warn: true }),
  };
}

function section(value: unknown): ModuleSection | null {
  if (!isRecord(value)) return null;
  const title = textOrUndefined(value['title']);
  const text = textOrUndefined(value['text']);
  const stats = Array.isArray(value['stats'])
    ? value['stats'].map(stat).filter((item): item is ModuleStat => item !== null)
    : undefined;
  const table = isRecord(value['table'])
    ? {
        headers: texts(value['table']['headers']),
        rows: Array.isArray(value['table']['rows']) ? value['table']['rows'].map(texts) : [],
      }
    : undefined;
  return {
    ...(title !== undefined && { title }),
    ...(text !== undefined && { text }),
    ...(stats !== undefined && { stats }),
    ...(table !== undefined && { table }),
  };
}

/** The view a module asked to render, or null when it has no list of sections. */
export function readView(value: unknown): ModuleView | null {
  if (!isRecord(value) || !Array.isArray(value['sections'])) return null;
  return { sections: value['sections'].map(section).filter((item): item is ModuleSection => item !== null) };
}

/** A gauge's filled percent: round(ratio × 100), kept between 0 and 100. */
export function gaugePercent(ratio: number): number {
  return Math.min(100, Math.max(0, Math.round(ratio * 100)));
}
