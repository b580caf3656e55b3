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

// A weekday morning outside every opening time of the mock's schedule, so that
// what a schedule shows does not depend on when the suite runs.
export const BUITEN_OPENINGSTIJD = new Date(2026, 2, 11, 10, 0);

export async function metPagina(plek, adres, { breed = 900, hoog = 680, minderBeweging = false, tijd } = {}, doe, voor) {
  // A test that adds init scripts gets a fresh tab, so they do not leak into later tests.
  // A test that sets the clock gets a tab of its own context: the clock belongs to the context.
  const page = tijd ? await maakTab(plek, plek.page.context().browser()) : voor ? await maakTab(plek, plek.page.context()) : plek.page;
  try {
    // The clock starts at the given moment and runs on from there.
    if (tijd) await page.clock.install({ time: tijd });
    await voor?.(page);
    await metTab(plek, page, adres, { breed, hoog, minderBeweging }, doe);
  } finally {
    if (tijd) await page.context().close();
    else if (voor) await page.close();
  }
}

// Stops the page's clock a moment from now. On a busy machine that moment can
// pass before the call reaches the page ("Cannot fast-forward to the past"):
// then the page's time is read again, with a wider margin.
export async function zetKlokStil(page, marge = 50) {
  for (let poging = 1; ; poging++, marge *= 2) {
    try {
      return await page.clock.pauseAt(await page.evaluate((m) => Date.now() + m, marge));
    } catch (e) {
      if (poging >= 8 || !/fast-forward to the past/.test(String(e?.message))) throw e;
    }
  }
}

async function maakTab(plek, waar) {
  const p = await maakPlek(waar);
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

// The shell renders after the event that changes its screen: wait for the
// expected screen with a deadline and report the one that shows if it never comes.
export async function verwachtScherm(page, verwacht, toelichting, deadline = 5000) {
  try {
    await page.waitForFunction((s) => document.querySelector('.schil')?.getAttribute('data-scherm') === s, verwacht, { timeout: deadline });
  } catch {
    assert.equal(await page.locator('.schil').getAttribute('data-scherm'), verwacht, toelichting);
  }
}
