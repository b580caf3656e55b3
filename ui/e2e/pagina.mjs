// One reused browser tab per worker. Each test navigates it afresh and checks
// afterwards that nothing went wrong: script errors, console errors and
// policy violations.
import assert from 'node:assert/strict';

export async function maakPlek(browser) {
  const page = await browser.newPage();
  const plek = { page, problemen: [] };
  page.on('pageerror', (e) => plek.problemen.push(`scriptfout: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error') plek.problemen.push(`console: ${m.text()}`);
  });
  await page.addInitScript(() => {
    window.__schendingen = [];
    document.addEventListener('securitypolicyviolation', (e) => window.__schendingen.push(`${e.violatedDirective} ${e.blockedURI}`));
  });
  return plek;
}

export async function metPagina(plek, adres, { breed = 900, hoog = 680, minderBeweging = false } = {}, doe, voor) {
  // A test that adds init scripts gets a fresh tab, so they do not leak into later tests.
  const page = voor ? await maakTab(plek) : plek.page;
  try {
    await voor?.(page);
    await metTab(plek, page, adres, { breed, hoog, minderBeweging }, doe);
  } finally {
    if (voor) await page.close();
  }
}

async function maakTab(plek) {
  const p = await maakPlek(plek.page.context());
  p.problemen = plek.problemen; // its listeners report into the worker's list
  return p.page;
}

async function metTab(plek, page, adres, { breed, hoog, minderBeweging }, doe) {
  plek.problemen.length = 0;
  await page.setViewportSize({ width: breed, height: hoog });
  await page.emulateMedia({ reducedMotion: minderBeweging ? 'reduce' : 'no-preference' });
  const antwoord = await page.goto(adres, { waitUntil: 'load' });
  await doe({ page, antwoord, problemen: plek.problemen });
  const schendingen = await page.evaluate(() => window.__schendingen);
  assert.deepEqual([...plek.problemen, ...schendingen.map((s) => `beleid: ${s}`)], []);
}
