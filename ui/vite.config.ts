import { defineConfig } from 'vitest/config';
import tailwindcss from '@tailwindcss/vite';

// Page times are local times of day; tests pin the zone so their texts are fixed.
process.env.TZ = 'UTC';

export default defineConfig({
  plugins: [tailwindcss()],
  oxc: { jsx: { runtime: 'automatic', importSource: 'react' } },
  server: { port: 1420, strictPort: true, host: 'localhost' },
  build: {
    // The native build embeds exactly index.html, one stylesheet and one script.
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    copyPublicDir: false,
    // Keeps the stylesheet's rules as written (max-width queries, the
    // -webkit- prefixes) instead of the newer forms only recent engines read.
    cssTarget: 'safari15',
  },
  test: {
    environment: 'jsdom',
    setupFiles: ['src/test/setup.ts'],
    include: ['src/**/*.test.{ts,tsx}'],
    pool: 'forks',
    maxWorkers: 2,
  },
});
