// How tree paths are built and compared: absolute, "/" separated, the root being "/".

export const ROOT_PATH = '/';

/** "/" + name under the root, else parent + "/" + name. */
export function childPath(parent: string, name: string): string {
  return parent === ROOT_PATH ? `/${name}` : `${parent}/${name}`;
}

/** "/" when the last "/" is at the start or missing, else everything before it. */
export function parentPath(path: string): string {
  const cut = path.lastIndexOf('/');
  return cut <= 0 ? ROOT_PATH : path.slice(0, cut);
}

/** Whether `inner` lies somewhere below `outer`; a path does not contain itself. */
export function containsPath(outer: string, inner: string): boolean {
  if (outer === ROOT_PATH) return inner !== ROOT_PATH;
  return inner.startsWith(`${outer}/`);
}

/** "/" and every folder down to the path itself: "/var/log" → ["/", "/var", "/var/log"]. */
export function pathChain(path: string): string[] {
  const chain = [ROOT_PATH];
  let current = ROOT_PATH;
  for (const part of path.split('/')) {
    if (part === '') continue;
    current = childPath(current, part);
    chain.push(current);
  }
  return chain;
}

/** The last segment, or "/" for the root: what a favourite of the folder is labelled. */
export function lastSegment(path: string): string {
  const name = path.slice(path.lastIndexOf('/') + 1);
  return name === '' ? ROOT_PATH : name;
}

/** Where a renamed entry goes: beside the old one, with a doubled "/" collapsed. */
export function renamedPath(parent: string, name: string): string {
  return `${parent}/${name}`.replace(/\/{2,}/g, '/');
}

/** A failed fetch as the tree shows it: the detail after the last U+001F, or the whole text when that is empty. */
export function failureDetail(text: string): string {
  const detail = text.slice(text.lastIndexOf('\u001f') + 1).trim();
  return detail === '' ? text : detail;
}
