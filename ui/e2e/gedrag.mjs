// Keyboard navigation, reduced motion and the lock window's actions in Chromium.
import assert from 'node:assert/strict';
import { metPagina, verwachtScherm } from './pagina.mjs';


export function tests({ server }) {
  const adres = (zoek) => `${server.adres}/index.html?${zoek}`;
  return [
    {
      naam: 'sneltoetsen kiezen het scherm',
      doe: (plek) =>
        metPagina(plek, adres('scenario=rust'), {}, async ({ page }) => {
          await page.locator('.schil nav.rail').waitFor();
          const gevallen = [
            ['Control+2', 'slot'], ['Control+Shift+1', 'slot'], ['Control+Alt+3', 'slot'], ['Control+5', 'instellingen'],
            ['Control+1', 'vlam'], ['Meta+,', 'instellingen'], ['3', 'instellingen'], ['Control+4', 'apparaten'],
          ];
          for (const [toets, verwacht] of gevallen) {
            await page.keyboard.press(toets);
            await verwachtScherm(page, verwacht, toets);
          }
          assert.equal(await page.locator('.balk-titel').innerText(), 'APPARATEN');
        }),
    },
    {
      naam: 'tab toont focusringen en bedient de rail',
      doe: (plek) =>
        metPagina(plek, adres('scenario=rust'), {}, async ({ page }) => {
          await page.locator('.schil nav.rail').waitFor();
          assert.equal(await page.locator('html.toetsen').count(), 0);
          await page.keyboard.press('Tab');
          assert.equal(await page.locator('html.toetsen').count(), 1);
          const ring = await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
          assert.equal(ring, 'solid');
          // The screen's main button held the focus first; walk the rail from its first button.
          await page.locator('.rail-knop', { hasText: 'Vlam' }).focus();
          await page.keyboard.press('Tab');
          await page.keyboard.press('Enter');
          await verwachtScherm(page, 'slot');
          assert.equal(await page.locator('.rail-knop[aria-current="page"]').innerText(), 'Slot');
          await page.mouse.down();
          await page.mouse.up();
          assert.equal(await page.locator('html.toetsen').count(), 0);
        }),
    },
    {
      naam: 'adresparameter scherm',
      doe: async (plek) => {
        for (const [waarde, verwacht] of [['apparaten', 'apparaten'], ['welkom', 'vlam'], ['slot', 'slot']]) {
          await metPagina(plek, adres(`scenario=rust&scherm=${waarde}`), {}, async ({ page }) => {
            await page.locator('.schil nav.rail').waitFor();
            await verwachtScherm(page, verwacht, waarde);
          });
        }
      },
    },
    {
      naam: 'open-gebeurtenis en versiechip',
      doe: (plek) =>
        metPagina(plek, adres('scenario=rust&open=bijwerken&bijwerken=nieuw'), {}, async ({ page }) => {
          await page.locator('.schil[data-scherm="instellingen"]').waitFor({ timeout: 10000 });
          const chip = page.locator('.balk-versie');
          assert.equal(await chip.getAttribute('title'), 'Versie 1.1.0 staat klaar');
          await page.keyboard.press('Control+1');
          await chip.click();
          await verwachtScherm(page, 'instellingen');
        }),
    },
    {
      naam: 'welkom en verhuizen leiden naar de schermen',
      doe: async (plek) => {
        await metPagina(plek, adres('scenario=nieuw'), {}, async ({ page }) => {
          await page.getByRole('button', { name: 'Sla over' }).click();
          await page.locator('.schil nav.rail').waitFor({ timeout: 10000 });
        });
        await metPagina(plek, adres('scenario=schijfkopie'), {}, async ({ page }) => {
          await page.getByRole('button', { name: 'Eerst rondkijken' }).click();
          await page.locator('.schil nav.rail').waitFor({ timeout: 10000 });
        });
      },
    },
    {
      naam: 'versiechip verborgen tijdens een ronde',
      doe: (plek) =>
        metPagina(plek, adres('scenario=brandt&bijwerken=klaar'), {}, async ({ page }) => {
          await page.locator('.schil nav.rail').waitFor();
          assert.equal(await page.locator('.balk-versie').count(), 0);
        }),
    },
    {
      naam: 'minder beweging: geen animatielus, animaties afgekapt',
      doe: async (plek) => {
        const tel = async (minder) => {
          let frames = 0;
          await metPagina(plek, adres('scenario=rust&venster=mini'), { breed: 168, hoog: 196, minderBeweging: minder }, async ({ page }) => {
            await page.locator('.mini .tijd').waitFor();
            await page.waitForTimeout(300);
            frames = await page.evaluate(
              () =>
                new Promise((klaar) => {
                  let n = 0;
                  const echt = window.requestAnimationFrame.bind(window);
                  window.requestAnimationFrame = (f) => {
                    n++;
                    return echt(f);
                  };
                  setTimeout(() => klaar(n), 2000);
                }),
            );
            if (minder) {
              const duur = await page.evaluate(() => getComputedStyle(document.querySelector('.kom-in-schild, .mini .open') ?? document.body).transitionDuration);
              assert.ok(parseFloat(duur) < 0.001, `overgang ${duur}`);
            }
          });
          return frames;
        };
        const gewoon = await tel(false);
        const minder = await tel(true);
        // Outside a round the ring settles on full; only the flame keeps asking for frames, and only with motion.
        assert.ok(gewoon >= 1, `met beweging ${gewoon} frames`);
        assert.equal(minder, 0, `met minder beweging ${minder} frames`);
      },
    },
    {
      naam: 'slotvenster: actie, Escape en tegoed verzilveren',
      doe: (plek) =>
        metPagina(plek, adres('scenario=tegoed&venster=schild'), { breed: 480, hoog: 640 }, async ({ page }) => {
          await page.locator('.schild').waitFor();
          const actie = page.locator('.schild-knoppen button').first();
          assert.equal(await actie.innerText(), 'Ontgrendel 5 min');
          assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Ontgrendel 5 min');
          await actie.click();
          await page.locator('.schild-titel', { hasText: 'Het slot is open' }).waitFor({ timeout: 10000 });
          await page.keyboard.press('Escape');
          await page.keyboard.press('Escape');
        }),
    },
  ];
}
