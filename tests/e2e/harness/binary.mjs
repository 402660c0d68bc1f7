// The program under test: VELMAR_BINARY, checked before anything starts.
import { accessSync, constants, statSync } from 'node:fs';

export function programBinary() {
  const path = process.env.VELMAR_BINARY;
  if (!path) {
    throw new Error(
      'VELMAR_BINARY is not set: point it at the built program, e.g. VELMAR_BINARY=/work/main/build/debug/velmar npm test',
    );
  }
  let stat;
  try {
    stat = statSync(path);
    accessSync(path, constants.X_OK);
  } catch {
    throw new Error(`VELMAR_BINARY=${path} is missing or not executable: build it first (cmake --build --preset debug)`);
  }
  if (!stat.isFile()) throw new Error(`VELMAR_BINARY=${path} is not a file`);
  return path;
}
