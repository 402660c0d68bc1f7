// The program under test: VELMAR_BINARY, checked before anything starts.
import { accessSync, constants, statSync } from 'node:fs';
import { resolve } from 'node:path';

export function programBinary() {
  if (!process.env.VELMAR_BINARY) {
    throw new Error(
      'VELMAR_BINARY is not set: point it at the built program, e.g. VELMAR_BINARY=../../build/debug/velmar npm test',
    );
  }
  const path = resolve(process.env.VELMAR_BINARY);
  let stat;
  try {
    stat = statSync(path);
    accessSync(path, constants.X_OK);
  } catch {
    throw new Error(
      `VELMAR_BINARY=${path} is missing or not executable: build it first (cmake --build --preset debug)`,
    );
  }
  if (!stat.isFile()) throw new Error(`VELMAR_BINARY=${path} is not a file`);
  return path;
}
