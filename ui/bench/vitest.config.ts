import { defineConfig } from 'vitest/config';

process.env.TZ = 'UTC';
// Measure the React build that ships.
process.env.NODE_ENV = 'production';

// The benchmark prints its own figures; vitest's reporters stay silent.
export default defineConfig({
  oxc: { jsx: { runtime: 'automatic', importSource: 'react' } },
  test: {
    environment: 'jsdom',
    include: ['bench/page.run.tsx'],
    disableConsoleIntercept: true,
    reporters: [{}],
    pool: 'forks',
    maxWorkers: 1,
    execArgv: ['--expose-gc'],
    testTimeout: 600_000,
  },
});
