// The insights, devices and settings screens in Chromium against the mock backend:
// their main paths by keyboard, and screenshots kept as artifacts.
import assert from 'node:assert/strict';
import { metPagina, verwachtScherm } from './pagina.mjs';

/** Presses Tab until the focused element matches `kiezer`. */
async function tabNaar(page, kiezer, max = 80) {
  for (let i = 0; i < max; i++) {
    await page.keyboard.press('Tab');
    if (await page.evaluate((k) => document.activeElement?.matches(k) ?? false, kiezer)) return;
  }
  throw new Error(`${kiezer} is met Tab niet te bereiken`);
}

const actief = (page) => page.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.textContent);

export function tests({ server, artefacten }) {
  const adres = (zoek) => `${server.adres}/index.html?${zoek}`;
  const foto = (page, naam) => page.screenshot({ path: `${artefacten}/${naam}.png` });
  const scenarios = ['leeg', 'kluis', 'strikt', 'code', 'offline'];
  const wortels = { inzichten: '.pagina.inzichten', apparaten: '.pagina.apparaten', instellingen: '.pagina.inst' };
  return [
    ...Object.entries(wortels).map(([scherm, wortel]) => ({
      naam: `${scherm}: elk scenario zonder fouten`,
      doe: async (plek) => {
        for (const scenario of scenarios)
          await metPagina(plek, adres(`scenario=${scenario}&scherm=${scherm}&bijwerken=klaar`), { minderBeweging: true }, async ({ page }) => {
            await page.locator(wortel).waitFor();
          });
      },
    })),
    {
      naam: 'inzichten: staven en kalender met het toetsenbord',
      doe: (plek) =>
        metPagina(plek, adres('scenario=jaar&scherm=inzichten'), { breed: 1100, hoog: 800 }, async ({ page }) => {
          await page.locator('.inz-grafiek svg').waitFor();
          await tabNaar(page, '.inz-grafiek');
          assert.match(await actief(page), /^Staafdiagram met focus per dag over de laatste 7 dagen\. Met de pijltjestoetsen/);
          await page.locator('.inz-zweef').waitFor();
          assert.match(await page.locator('.inz-zweef').innerText(), /vandaag/);
          await page.keyboard.press('Home');
          assert.doesNotMatch(await page.locator('.inz-zweef').innerText(), /vandaag/);
          await page.getByRole('radio', { name: 'Alles' }).click();
          assert.equal(await page.locator('.inz-periode-kop .onder').innerText(), 'gemiddeld per week');
          assert.equal(await page.locator('.inz-grafiek text.as.vandaag').textContent(), 'deze week');
          await tabNaar(page, '.inz-warmte-rooster');
          assert.match(await actief(page), /^Kalender van de laatste \d+ weken: op \d+ dagen gefocust\./);
          const weken = Number(/Laatste (\d+) weken/.exec(await page.locator('.inz-warmte-kop').innerText())[1]);
          assert.equal(await page.locator('.inz-warmte-rooster .cel').count(), weken * 7);
          const gekozen = () => page.locator('.cel.gekozen').count();
          assert.equal(await gekozen(), 1);
          assert.equal(await page.locator('.cel.gekozen.vandaag').count(), 1);
          await page.keyboard.press('ArrowLeft');
          assert.equal(await page.locator('.cel.gekozen.vandaag').count(), 0);
          await page.keyboard.press('ArrowRight');
          await page.keyboard.press('ArrowDown'); // tomorrow is not pointable: stays on today
          assert.equal(await page.locator('.cel.gekozen.vandaag').count(), 1);
          await page.keyboard.press('Home');
          await page.locator('.inz-zweef.boven').waitFor();
          await foto(page, 'inzichten-jaar');
          await page.keyboard.press('Tab');
          assert.equal(await gekozen(), 0);
        }),
    },
    {
      naam: 'inzichten: leeg en smal',
      doe: async (plek) => {
        await metPagina(plek, adres('scenario=leeg&scherm=inzichten'), {}, async ({ page }) => {
          await page.getByRole('heading', { name: 'Nog geen rondes' }).waitFor();
          await page.keyboard.press('Enter');
          await verwachtScherm(page, 'vlam');
        });
        await metPagina(plek, adres('scenario=rust&scherm=inzichten'), { breed: 620, hoog: 900 }, async ({ page }) => {
          await page.locator('.inz-warmte-rooster').waitFor();
          await page.evaluate(() => document.fonts.ready);
          await foto(page, 'inzichten-smal');
        });
      },
    },
    {
      naam: 'apparaten: een code typen en het apparaat toelaten',
      doe: (plek) =>
        metPagina(plek, adres('scenario=rust&scherm=apparaten'), {}, async ({ page }) => {
          await tabNaar(page, 'input.ap-veld');
          await page.keyboard.type('mm2o');
          assert.equal(await page.locator('.ap-hint').innerText(), 'In een code komen de letters I en O en de cijfers 0 en 1 niet voor.');
          await page.keyboard.type('3abcd');
          await page.getByText('Mijn MacBook Air wil aansluiten').waitFor();
          await foto(page, 'apparaten-gevonden');
          await page.keyboard.press('Enter');
          // Admitting links this computer: the linked view shows the admitted card and the new device.
          await page.getByText('Mijn MacBook Air zit nu in je vuur').waitFor();
          await page.locator('.ap-stand-titel').waitFor();
          assert.equal(await page.locator('.ap-rij').count(), 2);
          assert.equal(await page.evaluate(() => document.activeElement?.classList.contains('ap-veld')), true);
        }),
    },
    {
      naam: 'apparaten: aansluiten, wachten en annuleren',
      doe: (plek) =>
        metPagina(plek, adres('scenario=rust&scherm=apparaten'), {}, async ({ page }) => {
          await page.getByRole('button', { name: 'Sluit aan bij je vuur' }).click();
          await page.getByRole('heading', { name: 'Wacht op goedkeuring' }).waitFor();
          assert.equal(await page.getByRole('img', { name: 'Code R 4 T W 8 H J C' }).count(), 1);
          assert.match(await page.getByRole('timer').innerText(), /^Nog \d+:\d\d geldig$/);
          await page.evaluate(() => document.fonts.ready);
          await foto(page, 'apparaten-wachten');
          await page.getByRole('button', { name: 'Annuleer' }).click();
          await page.getByRole('heading', { name: 'Eén vlam op al je apparaten' }).waitFor();
        }),
    },
    {
      naam: 'apparaten: gekoppeld, naam wijzigen en een apparaat weghalen',
      doe: (plek) =>
        metPagina(plek, adres('scenario=bij&scherm=apparaten'), {}, async ({ page }) => {
          await page.locator('.ap-stand-titel').waitFor();
          assert.equal(await page.locator('.ap-stand-titel').innerText(), 'Bijgewerkt 2 min geleden');
          await tabNaar(page, '.ap-naam');
          await page.keyboard.press('Enter');
          await page.keyboard.type('Studio');
          await page.keyboard.press('Enter');
          await page.getByRole('button', { name: 'Studio. Wijzig de naam van deze computer' }).waitFor();
          assert.equal(await page.evaluate(() => document.activeElement?.classList.contains('ap-naam')), true);
          await page.getByRole('button', { name: 'Haal Werk-pc eruit' }).click();
          await page.getByRole('dialog', { name: 'Uit je vuur halen?' }).waitFor();
          await page.getByRole('button', { name: 'Haal uit je vuur' }).click();
          await page.getByText('Werk-pc is uit je vuur gehaald.').waitFor();
          assert.equal(await page.locator('.ap-rij').count(), 2);
          await page.evaluate(() => document.fonts.ready);
          await foto(page, 'apparaten-gekoppeld');
        }),
    },
    {
      naam: 'instellingen: de wijzer volgt het scrollen en springt naar een onderdeel',
      doe: (plek) =>
        metPagina(plek, adres('scenario=rust&scherm=instellingen&bijwerken=nieuw&open=bijwerken'), { breed: 1100, hoog: 760 }, async ({ page }) => {
          const huidig = () => page.locator('.inst-wijzer button.huidig').innerText();
          await page.waitForFunction(() => document.querySelector('.inst-wijzer button.huidig')?.textContent === 'Over', null, { timeout: 10000 });
          assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('data-deel')), 'over');
          await page.getByRole('button', { name: 'Werk bij' }).click();
          await page.getByRole('progressbar', { name: 'Versie 1.1.0 ophalen' }).waitFor();
          await page.locator('.inst-wijzer').getByRole('button', { name: 'Chips' }).click();
          assert.equal(await huidig(), 'Chips');
          await page.waitForTimeout(1000);
          await page.locator('.pagina.inst').evaluate((p) => p.scrollTo({ top: 0 }));
          await page.waitForFunction(() => document.querySelector('.inst-wijzer button.huidig')?.textContent === 'Ritme');
          await page.evaluate(() => document.fonts.ready);
          await foto(page, 'instellingen');
        }),
    },
    {
      naam: 'instellingen: smal, zonder wijzer, met de regels onder elkaar',
      doe: (plek) =>
        metPagina(plek, adres('scenario=strikt&scherm=instellingen'), { breed: 700, hoog: 900 }, async ({ page }) => {
          await page.locator('.inst-deel').first().waitFor();
          assert.equal(await page.locator('.inst-wijzer').isVisible(), false);
          assert.equal(await page.getByText('Haard en Bureau gekoppeld · chips beheer je op je iPhone').count(), 1);
          await page.evaluate(() => document.fonts.ready);
          await foto(page, 'instellingen-smal');
        }),
    },
  ];
}
