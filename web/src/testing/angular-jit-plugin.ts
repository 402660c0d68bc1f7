// Tests compile components just in time, and the JIT compiler cannot see signal inputs, models, outputs and queries
// (`input()`, `model()`, `viewChild()` …) on its own: the Angular build rewrites them into decorator metadata first.
// This plugin runs the same rewrite on the page's sources before Vitest loads them.
import ts from 'typescript';
import { constructorParametersDownlevelTransform } from '@angular/compiler-cli/private/tooling';
import type { Plugin } from 'vite';

const SOURCE = /\/src\/app\/.*\.ts$/;

export function angularJitPlugin(tsconfigPath: string): Plugin {
  let program: ts.Program | null = null;
  let options: ts.CompilerOptions = {};
  let rootNames: string[] = [];

  function load(): void {
    const config = ts.getParsedCommandLineOfConfigFile(
      tsconfigPath,
      {},
      {
        ...ts.sys,
        onUnRecoverableConfigFileDiagnostic: (diagnostic) => {
          throw new Error(ts.flattenDiagnosticMessageText(diagnostic.messageText, '\n'));
        },
      },
    );
    if (!config) throw new Error(`${tsconfigPath} cannot be read`);
    options = {
      ...config.options,
      noEmit: false,
      sourceMap: false,
      inlineSourceMap: true,
      inlineSources: true,
      module: ts.ModuleKind.ESNext,
      target: ts.ScriptTarget.ES2022,
    };
    rootNames = config.fileNames;
    program = ts.createProgram({ rootNames, options, oldProgram: program ?? undefined });
  }

  return {
    name: 'velmar-angular-jit',
    enforce: 'pre',
    transform(code, id) {
      const file = id.split('?')[0];
      if (!SOURCE.test(file) || file.endsWith('.d.ts')) return null;
      // A file edited since the program was built (watch mode) makes the program stale.
      if (!program || program.getSourceFile(file)?.text !== code) load();
      const source = program!.getSourceFile(file);
      if (!source) return null;

      let output = '';
      program!.emit(
        source,
        (name, text) => {
          if (name.endsWith('.js')) output = text;
        },
        undefined,
        false,
        { before: [constructorParametersDownlevelTransform(program!)] },
      );
      return { code: output, map: null };
    },
  };
}
