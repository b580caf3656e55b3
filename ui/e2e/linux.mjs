// The interface on a Linux desktop, in Chromium against the mock backend: the
// screens speak of Linux, the tray and the desktop's accessibility, never of a
// Mac; and the layout and error roads that a Linux user ran into.
import assert from 'node:assert/strict';
import { metPagina } from './pagina.mjs';

// Words that belong to another system: none of them may show under Linux.
const VREEMD = /\bMac\b|macOS|menubalk|\bOption\b|⌥|⌃|Systeeminstellingen|Programma's|schijfkopie|Automatisering/;

const tekst = (page) => page.evaluate(() => document.body.innerText);

async function geenVreemdeWoorden(page, waar) {
  const t = await tekst(page);
  const m = VREEMD.exec(t);
  assert.equal(m, null, `${waar}: "${m?.[0]}" in ${JSON.stringify(t.slice(Math.max(0, (m?.index ?? 0) - 60), (m?.index ?? 0) + 60))}`);
}

/** Sizes and letter heights of the week strip's days. */
const weekMaten = (page, wortel) =>
  page.evaluate((w) => {
    const r = (el) => el.getBoundingClientRect();
    return [...document.querySelectorAll(`${w} .week-strip .dag`)].map((d) => {
      const blok = r(d.querySelector('.blok'));
      const letter = r(d.querySelector('.letter'));
      return { breed: Math.round(blok.width * 10) / 10, hoog: Math.round(blok.height * 10) / 10, letter: Math.round(letter.bottom * 10) / 10 };
    });
  }, wortel);

export function tests({ server, artefacten }) {
  const adres = (zoek) => `${server.adres}/index.html?platform=linux&${zoek}`;
  const foto = (page, naam) => page.screenshot({ path: `${artefacten}/${naam}.png` });
  const klaar = async (page, kiezer) => {
    await page.locator(kiezer).first().waitFor();
    await page.evaluate(() => document.fonts.ready);
  };
  return [
    {
      naam: 'linux: de schermen spreken van Linux, het systeemvak en Ctrl Alt F',
      doe: async (plek) => {
        const schermen = [
          ['vlam', '.thuis'],
          ['slot', '.slot-scherm .slot-browser'],
          ['inzichten', '.pagina.inzichten'],
          ['apparaten', '.pagina.apparaten'],
          ['instellingen', '.pagina.inst'],
        ];
        for (const [scherm, kiezer] of schermen)
          await metPagina(plek, adres(`scenario=toestemming&scherm=${scherm}`), { breed: 1100, hoog: 760, minderBeweging: true }, async ({ page }) => {
            await klaar(page, kiezer);
            await geenVreemdeWoorden(page, scherm);
            if (scherm === 'instellingen') {
              const t = await tekst(page);
              assert.match(t, /Zindra voor Linux/);
              assert.match(t, /Tijd in het systeemvak/);
              assert.match(t, /Zindra werkt dan door in het systeemvak\./);
              assert.equal(await page.getByRole('img', { name: 'Ctrl + Alt + F' }).count(), 1);
              await page.getByRole('button', { name: 'Over', exact: true }).click();
              await page.waitForTimeout(1000);
              await foto(page, 'linux-instellingen');
            }
            if (scherm === 'slot') {
              assert.match(await page.locator('.slot-noot').innerText(), /toegankelijkheid van je bureaublad/);
              await foto(page, 'linux-slot');
            }
            if (scherm === 'apparaten') {
              assert.equal(await page.locator('.ap-plek.hier svg.tabler-icon-terminal-2').count(), 1);
              await foto(page, 'linux-apparaten');
            }
            if (scherm === 'vlam') await foto(page, 'linux-vlam');
          });
      },
    },
    {
      naam: 'linux: het welkom vraagt de toegankelijkheid aan te zetten',
      doe: (plek) =>
        metPagina(plek, adres('scenario=nieuw'), { breed: 1100, hoog: 720, minderBeweging: true }, async ({ page }) => {
          await klaar(page, '.welkom');
          for (let i = 0; i < 3; i++) {
            await geenVreemdeWoorden(page, `welkomstap ${i + 1}`);
            await page.keyboard.press('Enter');
            await page.waitForTimeout(150);
          }
          await page.getByRole('heading', { name: 'Toestemming voor je browser' }).waitFor();
          assert.match(await tekst(page), /Daarvoor moet de toegankelijkheid van je bureaublad aanstaan\./);
          // One switch serves every browser: the first asks, the others follow.
          assert.equal(await page.getByRole('button', { name: 'Geef toestemming' }).count(), 1);
          assert.match(await tekst(page), /Gaat mee met de toestemming voor Firefox ESR\./);
          await geenVreemdeWoorden(page, 'toestemming');
          await page.evaluate(() => document.fonts.ready);
          await page.waitForTimeout(1500); // the panel's and the progress dots' entrance
          await foto(page, 'linux-welkom-toestemming');
          await page.getByRole('button', { name: 'Geef toestemming' }).click();
          await page.locator('.welkom-browser[data-toestand="goed"]').first().waitFor();
          await page.getByRole('button', { name: 'Verder' }).click();
          await page.getByRole('heading', { name: 'Blijf erbij' }).waitFor();
          const t = await tekst(page);
          assert.match(t, /Blijft in het systeemvak/);
          assert.deepEqual(await page.locator('.welkom-blijf kbd').allInnerTexts(), ['Ctrl', 'Alt', 'F']);
          await geenVreemdeWoorden(page, 'blijf');
        }),
    },
    {
      naam: 'linux: zonder systeemvak beloven de teksten geen vlammetje',
      doe: async (plek) => {
        await metPagina(plek, adres('scenario=rust&scherm=instellingen&systeemvak=uit'), { minderBeweging: true }, async ({ page }) => {
          await klaar(page, '.pagina.inst');
          const t = await tekst(page);
          assert.match(t, /Je bureaublad heeft geen systeemvak/);
          assert.doesNotMatch(t, /Tijd in het systeemvak|door in het systeemvak/);
          assert.equal(await page.getByRole('switch', { name: /^Tijd in/ }).count(), 0);
        });
        await metPagina(plek, adres('scenario=nieuw&systeemvak=uit'), { minderBeweging: true }, async ({ page }) => {
          await klaar(page, '.welkom');
          await page.keyboard.press('Enter');
          await page.getByRole('heading', { name: 'Zo werkt het' }).waitFor();
          assert.match(await tekst(page), /Met een klik op de knop\./);
          assert.doesNotMatch(await tekst(page), /systeemvak/);
        });
      },
    },
    {
      naam: 'linux: een beperkte sessie zegt het op het slot en de slotkaart',
      doe: async (plek) => {
        const regel = 'Deze sessie kan geen apps verbergen. Websites gaan wel dicht.';
        await metPagina(plek, adres('scenario=beperkt&scherm=slot'), { minderBeweging: true }, async ({ page }) => {
          await klaar(page, '.slot-stand');
          assert.equal(await page.locator('.slot-stand .beperking').innerText(), regel);
          await foto(page, 'linux-slot-beperkt');
        });
        await metPagina(plek, adres('scenario=beperkt'), { breed: 1100, hoog: 760, minderBeweging: true }, async ({ page }) => {
          await klaar(page, '.slot-kaart');
          assert.equal(await page.locator('.slot-kaart .beperking').innerText(), regel);
        });
        // Without a limitation there is no such line.
        await metPagina(plek, adres('scenario=rust'), { breed: 1100, hoog: 760, minderBeweging: true }, async ({ page }) => {
          await klaar(page, '.slot-kaart');
          assert.equal(await page.locator('.beperking').count(), 0);
        });
      },
    },
    {
      naam: 'inzichten leeg: de weekstrook heeft even grote dagen met de letters op één lijn',
      doe: async (plek) => {
        for (const [breed, platform] of [[900, 'linux'], [1300, 'macos'], [480, 'linux']])
          await metPagina(plek, `${server.adres}/index.html?platform=${platform}&scenario=leeg&scherm=inzichten`, { breed, hoog: 760 }, async ({ page }) => {
            await klaar(page, '.inz-leeg .week-strip .dag');
            const maten = await weekMaten(page, '.inz-leeg');
            assert.equal(maten.length, 7);
            const verschil = (k) => Math.max(...maten.map((m) => m[k])) - Math.min(...maten.map((m) => m[k]));
            assert.ok(verschil('breed') < 0.6 && verschil('hoog') < 0.6, `${breed}px: dagen ${JSON.stringify(maten)}`);
            assert.ok(verschil('letter') < 0.6, `${breed}px: letters ${JSON.stringify(maten)}`);
            assert.ok(maten[0].breed >= 24, `${breed}px: dagen te smal ${JSON.stringify(maten)}`);
            if (breed === 900) {
              await page.waitForTimeout(400);
              await foto(page, 'linux-inzichten-leeg');
            }
          });
      },
    },
  ];
}
