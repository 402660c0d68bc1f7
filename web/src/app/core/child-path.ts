// A path under a folder, on the local disk or a server: the folder, a "/" unless it ends with one, then the name.

export function childPath(folder: string, name: string): string {
  return folder.endsWith('/') ? `${folder}${name}` : `${folder}/${name}`;
}
