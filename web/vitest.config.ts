import { defineConfig } from 'vitest/config';
import { angularJitPlugin } from './src/testing/angular-jit-plugin';

// Limits far above what a test needs on a quiet machine: a test waits for the state it means, and a busy 2-core
// machine (compiling components just in time for several files at once) may take many times longer.
const SLOW_MACHINE_MS = 60_000;

export default defineConfig({
  plugins: [angularJitPlugin(decodeURIComponent(new URL('./tsconfig.test.json', import.meta.url).pathname))],
  test: {
    // Every file gets the browser globals (localStorage, sessionStorage, the DOM) its code uses.
    environment: 'jsdom',
    include: ['src/**/*.test.ts'],
    setupFiles: ['src/testing/setup.ts'],
    // Files share their worker's modules and browser environment: loading Angular and jsdom once per worker
    // rather than once per file takes a quarter of the time. The set-up file resets what tests share after each
    // test; a file must not rely on running first.
    isolate: false,
    restoreMocks: true,
    watch: false,
    testTimeout: SLOW_MACHINE_MS,
    hookTimeout: SLOW_MACHINE_MS,
    teardownTimeout: SLOW_MACHINE_MS,
    expect: { poll: { timeout: SLOW_MACHINE_MS } },
    // An error thrown outside a test (a callback that outlived it) fails the run.
    dangerouslyIgnoreUnhandledErrors: false,
  },
});
