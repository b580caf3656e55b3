// The lock page in Debian's Chromium against a real lock-page server
// (zindra-slotproef). Usage: node slotpagina_browser.mjs SLOTPROEF UI-MAP
import { spawn } from 'node:child_process';
import { createHmac } from 'node:crypto';
import { mkdtempSync, rmSync } from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const [proef, ui] = process.argv.slice(2);
const { chromium } = createRequire(join(resolve(ui), 'package.json'))('playwright-core');
const TOKEN = '0123456789abcdef0123456789abcdef';

const onderteken = (soort, naam, terug) =>
  createHmac('sha256', TOKEN).update(`${soort}\0${naam}\0${terug}`).digest().subarray(0, 8).toString('hex');

function adres(poort, { soort = 'slot', naam, terug, h }) {
  let a = `http://127.0.0.1:${poort}/slot?soort=${soort}&naam=${encodeURIComponent(naam)}`;
  if (terug !== undefined) a += `&terug=${encodeURIComponent(terug)}`;
  return a + `&h=${h ?? onderteken(soort, naam, terug ?? '')}`;
}

async function startProef() {
  const kind = spawn(proef, [TOKEN], { stdio: ['pipe', 'pipe', 'inherit'] });
  const poort = await new Promise((klaar, mis) => {
    kind.stdout.on('data', (d) => {
      const m = /poort (\d+)/.exec(String(d));
      if (m) klaar(Number(m[1]));
    });
    kind.on('exit', (code) => mis(new Error(`zindra-slotproef stopte (${code})`)));
  });
  return {
    poort,
    zeg: (regel) => kind.stdin.write(regel + '\n'),
    stop: () => new Promise((klaar) => { kind.on('exit', klaar); kind.stdin.end(); }),
  };
}

// The locked site itself, so a return can be seen.
const doel = http.createServer((_, res) => res.end('<!doctype html><title>Doel</title>'));
await new Promise((klaar) => doel.listen(0, '127.0.0.1', klaar));
const doelAdres = `http://127.0.0.1:${doel.address().port}/video?x=1`;

const profiel = mkdtempSync(join(tmpdir(), 'zindra-slotpagina-'));
const browser = await chromium.launchPersistentContext(profiel, {
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync'],
});

const titel = (page) => page.locator('#titel');
// A deadline for each outcome, not a speed: on a loaded machine a fresh
// headless Chromium takes seconds to load a page and to run its next poll.
const TERMIJN = 30000;
async function wachtOp(page, tekst) {
  await page.waitForFunction((t) => document.getElementById('titel').textContent.includes(t), tekst, { timeout: TERMIJN });
}

const tests = {
  async 'ontgrendelen keert terug naar het gewaarmerkte adres, zonder nieuwe geschiedenis'(page) {
    const p = await startProef();
    try {
      p.zeg('tegoed 600');
      await page.goto(adres(p.poort, { naam: 'YouTube', terug: doelAdres }));
      await wachtOp(page, 'YouTube');
      const lengte = await page.evaluate(() => history.length);
      await page.locator('#actie').click();
      await page.waitForURL(doelAdres, { timeout: TERMIJN });
      if ((await page.evaluate(() => history.length)) !== lengte) throw new Error('een nieuwe geschiedenisregel');
    } finally {
      await p.stop();
    }
  },

  async 'een onbetrouwbaar terugadres wordt nooit gevolgd'(page) {
    const p = await startProef();
    try {
      p.zeg('tegoed 600');
      // Made up by another site: the server's texts about "Deze website".
      await page.goto(adres(p.poort, { naam: 'YouTube', terug: doelAdres, h: '0000000000000000' }));
      await wachtOp(page, 'Deze website');
      // Vouched, but no web address: the page rests instead.
      await page.goto(adres(p.poort, { naam: 'YouTube', terug: 'javascript:alert(1)' }));
      await wachtOp(page, 'YouTube');
      await page.locator('#actie').click();
      await wachtOp(page, 'Goed bezig');
      if (new URL(page.url()).pathname !== '/rust') throw new Error(`adres ${page.url()}`);
    } finally {
      await p.stop();
    }
  },

  async 'zonder de app: "Zindra staat uit", dan "Goed bezig" op /rust'(page) {
    const p = await startProef();
    await page.goto(adres(p.poort, { naam: 'YouTube', terug: doelAdres }));
    await wachtOp(page, 'YouTube');
    await p.stop();
    await wachtOp(page, 'Zindra staat uit');
    await page.locator('#actie').click();
    await wachtOp(page, 'Goed bezig');
    if (new URL(page.url()).pathname !== '/rust') throw new Error(`adres ${page.url()}`);
    if (page.url() === doelAdres) throw new Error('onbetrouwbaar gevolgd');
  },

  async 'een brandende ronde: de warme gloed en de ring'(page) {
    const p = await startProef();
    try {
      await page.goto(adres(p.poort, { naam: 'YouTube', terug: doelAdres }));
      await wachtOp(page, 'YouTube');
      p.zeg('brandt');
      await page.waitForFunction(
        () => document.getElementById('warm').style.opacity === '1' && document.getElementById('ring').style.opacity === '1',
        null, { timeout: TERMIJN });
    } finally {
      await p.stop();
    }
  },
};

let mislukt = 0;
for (const [naam, test] of Object.entries(tests)) {
  const page = await browser.newPage();
  const fouten = [];
  page.on('pageerror', (e) => fouten.push(String(e)));
  try {
    await test(page);
    if (fouten.length) throw new Error(`scriptfout: ${fouten.join('; ')}`);
    console.log(`ok      ${naam}`);
  } catch (e) {
    mislukt++;
    console.log(`MISLUKT ${naam}: ${e.message}`);
    console.log(`        titel: ${await titel(page).textContent().catch(() => '?')}`);
  }
  await page.close();
}
await browser.close();
doel.close();
rmSync(profiel, { recursive: true, force: true });
process.exit(mislukt ? 1 : 0);
