// The Node call a test makes to run a module's script with a scripted global object.
declare module 'node:vm' {
  export function runInNewContext(code: string, context: Record<string, unknown>): unknown;
}
