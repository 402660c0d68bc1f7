import { defineConfig } from 'vitest/config';
import { angularJitPlugin } from './src/testing/angular-jit-plugin';

export default defineConfig({
  plugins: [angularJitPlugin(decodeURIComponent(new URL('./tsconfig.test.json', import.meta.url).pathname))],
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.ts'],
    setupFiles: ['src/testing/setup.ts'],
    restoreMocks: true,
    watch: false,
  },
});
