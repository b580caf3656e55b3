// Every scenario of the mock backend in each window, under the policy, without errors.
import assert from 'node:assert/strict';
import { BUITEN_OPENINGSTIJD, metPagina } from './pagina.mjs';

export const SCENARIOS = [
  'rust', 'brandt', 'klaar', 'pauze', 'tegoed', 'scroll', 'schema', 'sleutel', 'kluis', 'leeg', 'nieuw',
  'bedenktijd', 'strikt', 'gekoppeld', 'code', 'offline', 'bij', 'verbinden', 'jaar', 'viering', 'vieringdoel',
  'vieringschema', 'toestemming', 'geweigerd', 'meekijken', 'browserdicht', 'websitedicht', 'schijfkopie', 'beperkt',
];

// Scenarios with a schedule: what they show depends on the time of day.
const MET_SCHEMA = new Set(['schema', 'sleutel', 'kluis', 'vieringschema']);

const SCHILD_TITEL = { brandt: 'De vlam brandt', scroll: 'Het slot is open', sleutel: 'Het slot is open', browserdicht: 'Safari staat op slot' };
const SCHILD_TITEL_LINUX = { ...SCHILD_TITEL, browserdicht: 'Firefox ESR staat op slot' };

async function hoofd(page, scenario, platform) {
  // Only a Mac program runs from a disk image.
  if (scenario === 'schijfkopie' && platform !== 'linux') return page.locator('.schil.verhuis').waitFor();
  if (scenario === 'nieuw') return page.locator('.welkom').waitFor();
  await page.locator('.schil[data-scherm="vlam"] nav.rail').waitFor();
  assert.equal(await page.locator('.rail-knop').count(), 5);
  assert.equal(await page.locator('.rail-knop[aria-current="page"]').innerText(), 'Vlam');
  const stip = await page.locator('.rail-knop .stip').count();
  assert.equal(stip, ['toestemming', 'geweigerd', 'meekijken'].includes(scenario) ? 1 : 0, 'aandachtsstip op Slot');
}

async function mini(page, scenario, platform) {
  const tijd = page.locator('.mini .tijd');
  await tijd.waitFor();
  const tekst = await tijd.innerText();
  if (scenario === 'brandt') assert.match(tekst, /^1[56]:\d\d$/);
  else assert.equal(tekst, 'Klaar');
  assert.equal(await page.locator('html.doorzichtig').count(), 1);
}

async function schild(page, scenario, platform) {
  const paneel = page.locator('.schild[role="alertdialog"]');
  await paneel.waitFor();
  const titel = await page.locator('.schild-titel').innerText();
  const titels = platform === 'linux' ? SCHILD_TITEL_LINUX : SCHILD_TITEL;
  assert.equal(titel, titels[scenario] ?? (scenario === 'websitedicht' ? 'YouTube staat op slot' : 'Discord staat op slot'));
  const browser = platform === 'linux' ? 'Chromium' : 'Zen';
  if (scenario === 'websitedicht') assert.match(await page.locator('.schild-onder').innerText(), new RegExp(`${browser} liet de slotpagina niet zien`));
  assert.equal(await page.locator('html.doorzichtig').count(), 1);
  // The focused button is the offered action, or the quiet one when there is none.
  assert.equal(await page.evaluate(() => document.activeElement?.closest('.schild-knoppen') !== null), true);
}

const GROOTTE = { hoofd: { breed: 900, hoog: 680 }, mini: { breed: 168, hoog: 196 }, schild: { breed: 480, hoog: 640 } };

export function tests({ server, artefacten }) {
  const lijst = [];
  for (const platform of ['macos', 'linux']) {
    for (const scenario of SCENARIOS) {
      for (const [venster, kijk] of [['hoofd', hoofd], ['mini', mini], ['schild', schild]]) {
        const zoek = `scenario=${scenario}&venster=${venster}${platform === 'macos' ? '' : `&platform=${platform}`}`;
        lijst.push({
          naam: `scenario ${scenario} in ${venster}${platform === 'macos' ? '' : ` onder ${platform}`}`,
          doe: (plek) =>
            // Under reduced motion: the software renderer of a headless Chromium draws the moving
            // background slowly; the screenshots below run with motion.
            metPagina(plek, `${server.adres}/index.html?${zoek}`, { ...GROOTTE[venster], minderBeweging: true, tijd: MET_SCHEMA.has(scenario) ? BUITEN_OPENINGSTIJD : undefined }, async ({ page }) => {
              await kijk(page, scenario, platform);
              if (scenario.startsWith('viering')) await page.waitForTimeout(800); // the mock collects the round after 600 ms
            }),
        });
      }
    }
  }
  // Screenshots of the main screens, kept as artifacts.
  const foto = (naam, zoek, grootte, wacht) => ({
    naam: `schermafdruk ${naam}`,
    doe: (plek) =>
      metPagina(plek, `${server.adres}/index.html?${zoek}`, grootte, async ({ page }) => {
        await page.locator(wacht).waitFor();
        await page.evaluate(() => document.fonts.ready);
        await page.waitForTimeout(600);
        await page.screenshot({ path: `${artefacten}/${naam}.png` });
      }),
  });
  lijst.push(
    foto('hoofd-vlam', 'scenario=brandt', {}, '.schil nav.rail'),
    foto('hoofd-vlam-linux', 'scenario=brandt&platform=linux', {}, '.schil nav.rail'),
    foto('hoofd-slot-linux', 'scenario=toestemming&scherm=slot&platform=linux', {}, '.schil nav.rail'),
    foto('welkom-linux', 'scenario=nieuw&platform=linux', {}, '.welkom'),
    foto('schild-browserdicht-linux', 'scenario=browserdicht&venster=schild&platform=linux', { breed: 480, hoog: 640 }, '.schild'),
    foto('mini-brandt-linux', 'scenario=brandt&venster=mini&platform=linux', { breed: 168, hoog: 196 }, '.mini'),
    foto('hoofd-slot-windows', 'scenario=toestemming&scherm=slot&platform=windows&bijwerken=nieuw', {}, '.schil nav.rail'),
    foto('hoofd-smal', 'scenario=rust&scherm=inzichten&bijwerken=nieuw', { breed: 480, hoog: 700 }, '.schil nav.rail'),
    foto('welkom', 'scenario=nieuw', {}, '.welkom'),
    foto('mini-brandt', 'scenario=brandt&venster=mini', { breed: 168, hoog: 196 }, '.mini'),
    foto('mini-rust', 'scenario=rust&venster=mini', { breed: 168, hoog: 196 }, '.mini'),
    foto('schild-tegoed', 'scenario=tegoed&venster=schild', { breed: 480, hoog: 640 }, '.schild'),
    foto('schild-brandt', 'scenario=brandt&venster=schild', { breed: 480, hoog: 640 }, '.schild'),
    foto('schild-browserdicht', 'scenario=browserdicht&venster=schild', { breed: 480, hoog: 640 }, '.schild'),
    foto('schild-laag', 'scenario=tegoed&venster=schild', { breed: 640, hoog: 480 }, '.schild'),
  );
  return lijst;
}
