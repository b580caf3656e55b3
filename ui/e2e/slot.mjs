// The lock screen in Chromium against the mock backend: its main paths, the
// keyboard, and screenshots kept as artifacts.
import assert from 'node:assert/strict';
import { metPagina } from './pagina.mjs';

// The browsers card flashes for 1.8 s; on a loaded machine polling can miss that,
// so the page itself notes when the class arrives.
const bewaakFlits = (page) =>
  page.evaluate(() => {
    window.__flits = false;
    const kaart = document.querySelector('.slot-browsers');
    new MutationObserver(() => {
      if (kaart.classList.contains('flits')) window.__flits = true;
    }).observe(kaart, { attributes: true, attributeFilter: ['class'] });
  });

const klaarVoor = async (page) => {
  await page.locator('.slot-scherm .slot-stand').waitFor();
  await page.evaluate(() => document.fonts.ready);
};

export function tests({ server, artefacten }) {
  const adres = (zoek) => `${server.adres}/index.html?scherm=slot&${zoek}`;
  const foto = (naam, zoek, grootte = {}, doe = async () => {}) => ({
    naam: `schermafdruk slot ${naam}`,
    doe: (plek) =>
      metPagina(plek, adres(zoek), grootte, async ({ page }) => {
        await klaarVoor(page);
        await doe(page);
        await page.waitForTimeout(500);
        await page.screenshot({ path: `${artefacten}/slot-${naam}.png`, fullPage: false });
      }),
  });
  return [
    {
      naam: 'slot: de scenario\'s van het slot zonder fouten',
      doe: async (plek) => {
        // The scenarios that change what this screen shows.
        for (const scenario of ['brandt', 'scroll', 'schema', 'sleutel', 'leeg', 'geweigerd', 'strikt', 'kluis']) {
          await metPagina(plek, adres(`scenario=${scenario}`), { minderBeweging: true }, async ({ page }) => {
            await klaarVoor(page);
            assert.notEqual(await page.locator('.slot-stand-titel').innerText(), '', scenario);
            await page.locator('#slot-browsers .slot-browser').first().waitFor();
          });
        }
      },
    },
    {
      naam: 'slot: website met het toetsenbord toevoegen en weer weghalen',
      doe: (plek) =>
        metPagina(plek, adres('scenario=leeg'), {}, async ({ page }) => {
          await klaarVoor(page);
          assert.equal(await page.locator('.slot-stand-titel').innerText(), 'Er staat nog niets op slot.');
          const veld = page.getByLabel('Voeg een website toe');
          await veld.focus();
          await page.keyboard.type('https://www.nu.nl/, voorbeeld.nl');
          await page.keyboard.press('Enter');
          await page.locator('.toast', { hasText: 'NU.nl staat nu aan.' }).waitFor();
          assert.equal(await veld.inputValue(), '');
          assert.equal(await page.locator('#slot-websites .slot-telling').innerText(), '2 websites');
          await page.getByRole('button', { name: 'Haal voorbeeld.nl van de lijst' }).click();
          await page.locator('#slot-websites .slot-telling', { hasText: '1 website' }).waitFor();
          await page.getByRole('button', { name: 'NU.nl' }).press('Enter');
          await page.locator('.slot-stand-titel', { hasText: 'Er staat nog niets op slot.' }).waitFor();
        }),
    },
    {
      naam: 'slot: apps kiezen in de kiezer',
      doe: (plek) =>
        metPagina(plek, adres('scenario=leeg'), {}, async ({ page }) => {
          await klaarVoor(page);
          await page.getByRole('button', { name: 'Kies apps' }).click();
          const zoek = page.getByRole('searchbox', { name: 'Zoek een app' });
          assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Zoek een app');
          await zoek.fill('xyz');
          await page.getByText('Geen app gevonden voor "xyz".').waitFor();
          await zoek.fill('SPOT');
          await page.getByRole('switch', { name: 'Spotify' }).click();
          await page.getByRole('switch', { name: 'Spotify', checked: true }).waitFor();
          await page.getByRole('button', { name: /^Klaar/ }).click();
          assert.equal(await page.locator('#slot-apps .slot-app-naam').innerText(), 'Spotify');
          await page.locator('#slot-apps .slot-app-icoon img').waitFor();
        }),
    },
    {
      naam: 'slot: toestemming geven voor een browser',
      doe: (plek) =>
        metPagina(plek, adres('scenario=toestemming'), {}, async ({ page }) => {
          await klaarVoor(page);
          await bewaakFlits(page);
          await page.getByRole('button', { name: /Zindra mag nog niet meekijken in Safari/ }).click();
          await page.waitForFunction(() => window.__flits);
          const geef = page.locator('.slot-browser.vraag').first().getByRole('button', { name: 'Geef toestemming' });
          assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Geef toestemming');
          await geef.click();
          await page.locator('.slot-browser.goed', { hasText: 'Safari' }).waitFor({ timeout: 5000 });
          await page.locator('.slot-toestemming').waitFor({ state: 'detached' });
        }),
    },
    foto('rust', 'scenario=rust', { breed: 1200, hoog: 900 }),
    foto('smal', 'scenario=toestemming', { breed: 760, hoog: 900 }),
    foto('kluis', 'scenario=kluis', { breed: 1200, hoog: 900 }),
    foto('meekijken', 'scenario=meekijken', { breed: 1200, hoog: 900 }, async (page) => {
      await page.locator('#slot-browsers').scrollIntoViewIfNeeded();
    }),
    foto('bedenktijd', 'scenario=bedenktijd', { breed: 1200, hoog: 900 }, async (page) => {
      await page.locator('#slot-vangnet').scrollIntoViewIfNeeded();
    }),
    foto('kiezer', 'scenario=rust', { breed: 900, hoog: 680 }, async (page) => {
      await page.getByRole('button', { name: 'Kies apps' }).click();
      await page.locator('.slot-app-rij').first().waitFor();
    }),
  ];
}
