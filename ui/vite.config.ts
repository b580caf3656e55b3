import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';

export default defineConfig({
  plugins: [react()],
  // Development only: the shell loads the built files from its own scheme.
  server: { host: '127.0.0.1', port: 1420, strictPort: true },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // Fonts and icons stay separate files so the policy needs no data: scripts.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    target: 'es2022',
    // One style sheet, as before the split: the cascade keeps its order and a
    // screen that loads later needs no sheet of its own.
    cssCodeSplit: false,
    rolldownOptions: {
      output: {
        // Each window loads only what it shows and each screen of the main window
        // is a chunk of its own; the drawings, building blocks and icons they
        // share are one chunk rather than dozens of tiny ones.
        codeSplitting: {
          groups: [{ name: 'delen', test: /\/src\/(tekening\/(?!QrCode|qr\.)|onderdelen\/|formats|platform|schermen\/slot\/useBrowsers)|@tabler\/icons-react\/dist\/esm\/icons\// }],
        },
      },
    },
  },
  test: {
    environment: 'happy-dom',
    include: ['src/**/*.test.{ts,tsx}'],
    env: { TZ: 'Europe/Amsterdam' },
    setupFiles: ['src/testopzet.ts'],
  },
});
