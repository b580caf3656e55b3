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

export async function metPagina(plek, adres, { breed = 900, hoog = 680, minderBeweging = false } = {}, doe) {
  const { page } = plek;
  plek.problemen.length = 0;
  await page.setViewportSize({ width: breed, height: hoog });
  await page.emulateMedia({ reducedMotion: minderBeweging ? 'reduce' : 'no-preference' });
  const antwoord = await page.goto(adres, { waitUntil: 'load' });
  await doe({ page, antwoord, problemen: plek.problemen });
  const schendingen = await page.evaluate(() => window.__schendingen);
  assert.deepEqual([...plek.problemen, ...schendingen.map((s) => `beleid: ${s}`)], []);
}
