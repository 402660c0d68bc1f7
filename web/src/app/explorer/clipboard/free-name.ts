// A name not yet taken in a folder, for keeping both copies: "report (2).pdf", "site (3)", ".bashrc (2)".

/** How far the numbered names are tried before the clock gives one. */
export const LAST_NUMBERED = 99;

/** The name split before its last dot, unless that dot leads the name (a hidden file has no extension). */
export function splitExtension(name: string): { base: string; extension: string } {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? { base: name.slice(0, dot), extension: name.slice(dot) } : { base: name, extension: '' };
}

/**
 * The first of "base (2)ext" … "base (99)ext" that `exists` says is free, else one numbered with the time in
 * milliseconds. `exists` answers false when it cannot tell: a failed look-up counts as free.
 */
export async function freeName(
  name: string,
  exists: (candidate: string) => Promise<boolean>,
  now: () => number = Date.now,
): Promise<string> {
  const { base, extension } = splitExtension(name);
  for (let n = 2; n <= LAST_NUMBERED; n++) {
    const candidate = `${base} (${n})${extension}`;
    if (!(await exists(candidate))) return candidate;
  }
  return `${base} (${now()})${extension}`;
}
