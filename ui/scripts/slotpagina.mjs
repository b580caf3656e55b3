// Builds the lock page as one self-contained file: lock-page/slot.html with its
// script (lock-page/slot.ts and the interface's drawing modules it imports)
// bundled and put in place of `<script src="slot.ts"></script>`.
// Usage: node ui/scripts/slotpagina.mjs OUTPUT.html
import { readFileSync, renameSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';

const uit = process.argv[2];
if (!uit) {
  console.error('gebruik: node ui/scripts/slotpagina.mjs UIT.html');
  process.exit(2);
}
const pagina = resolve(dirname(fileURLToPath(import.meta.url)), '../../lock-page');
const plek = '<script src="slot.ts"></script>';

const [resultaat] = [await build({
  configFile: false,
  root: pagina,
  logLevel: 'warn',
  build: {
    write: false,
    target: 'es2022',
    minify: true,
    rolldownOptions: { input: join(pagina, 'slot.ts'), output: { format: 'iife' } },
  },
})].flat();
const stukken = resultaat.output.filter((o) => o.type === 'chunk');
if (stukken.length !== 1) throw new Error(`de slotpagina werd ${stukken.length} scripts; er hoort er één`);
const code = stukken[0].code.trim();
// Inline, a closing tag in the code would end the script early.
if (/<\/script/i.test(code)) throw new Error('het script van de slotpagina bevat "</script"');

const html = readFileSync(join(pagina, 'slot.html'), 'utf8');
if (html.split(plek).length !== 2) throw new Error(`slot.html hoort precies één ${plek} te hebben`);
writeFileSync(`${uit}.nieuw`, html.replace(plek, () => `<script>\n${code}\n</script>`));
renameSync(`${uit}.nieuw`, uit);
