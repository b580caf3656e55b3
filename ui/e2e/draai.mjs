// Runs the interface's end-to-end tests in Debian's Chromium and writes
// {"geslaagd", "mislukt"} to the file named by the first argument.
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { startServer } from './server.mjs';
import { maakPlek } from './pagina.mjs';
import { tests as scenarioTests } from './scenarios.mjs';
import { tests as gedragTests } from './gedrag.mjs';
import { tests as ingebouwdTests } from './ingebouwd.mjs';
import { tests as schilTests } from './schil.mjs';
import { tests as slotTests } from './slot.mjs';
import { tests as vlamTests } from './vlam.mjs';
import { tests as vlambeeldTests } from './vlambeeld.mjs';
import { tests as beheerTests } from './beheer.mjs';
import { tests as linuxTests } from './linux.mjs';

const hier = dirname(fileURLToPath(import.meta.url));
const ui = resolve(hier, '..');
const wortel = resolve(ui, '..');
const uitslag = process.argv[2] ?? join(wortel, 'build/ui-test/e2e.json');
const artefacten = join(wortel, 'build/artifacts/ui');
mkdirSync(artefacten, { recursive: true });

const profiel = mkdtempSync(join(tmpdir(), 'zindra-chromium-'));
// A fresh profile for every run; Playwright passes it to Chromium as --user-data-dir.
const browser = await chromium.launchPersistentContext(profiel, {
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: [
    '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
  ],
});
const server = await startServer(join(ui, 'dist'));

/** Starts the C++ server of the embedded table, when this checkout has one built. */
async function startUiserver() {
  const pad = process.env.ZINDRA_UISERVER ?? join(wortel, 'build/gewoon/tests/zindra-uiserver');
  if (!existsSync(pad)) return null;
  const kind = spawn(pad, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const adres = await new Promise((klaar, mis) => {
    kind.stdout.on('data', (d) => {
      const m = /poort (\d+)/.exec(String(d));
      if (m) klaar(`http://127.0.0.1:${m[1]}`);
    });
    kind.on('exit', (code) => mis(new Error(`zindra-uiserver stopte (${code})`)));
  });
  return { adres, stop: () => kind.stdin.end() };
}

const omgeving = { server, artefacten, startUiserver, ui };
const filter = process.env.ZINDRA_E2E_FILTER; // run only the tests whose name contains this text
const alle = [...scenarioTests(omgeving), ...gedragTests(omgeving), ...ingebouwdTests(omgeving), ...schilTests(omgeving), ...slotTests(omgeving), ...vlamTests(omgeving), ...vlambeeldTests(omgeving), ...beheerTests(omgeving), ...linuxTests(omgeving)].filter(
  (t) => !filter || t.naam.includes(filter),
);
let geslaagd = 0;
let mislukt = 0;
const fouten = [];
const begin = Date.now();

// A few pages at a time: the machine is shared.
let volgende = 0;
async function werker() {
  const plek = await maakPlek(browser);
  while (volgende < alle.length) {
    const t = alle[volgende++];
    try {
      await t.doe(plek);
      geslaagd++;
    } catch (e) {
      mislukt++;
      fouten.push(`${t.naam}: ${e?.stack ?? e}`);
      console.log(`MISLUKT ${t.naam}\n  ${String(e?.message ?? e).split('\n').join('\n  ')}`);
    }
  }
}
await Promise.all([werker(), werker(), werker()]);

await browser.close();
server.stop();
rmSync(profiel, { recursive: true, force: true });
console.log(`eind-tot-eind: ${geslaagd} geslaagd, ${mislukt} mislukt in ${((Date.now() - begin) / 1000).toFixed(1)} s`);
writeFileSync(uitslag, JSON.stringify({ geslaagd, mislukt, fouten }));
process.exit(mislukt === 0 ? 0 : 1);
