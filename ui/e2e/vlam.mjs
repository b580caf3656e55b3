// The flame screen, its sheets and the key sheet in Chromium against the mock backend.
import assert from 'node:assert/strict';
import { BUITEN_OPENINGSTIJD, metPagina, zetKlokStil } from './pagina.mjs';

/** The answer of the sum the key sheet shows, from its spoken form. */
async function antwoord(page) {
  const [a, op, b] = (await page.locator('.sleutel-som').getAttribute('aria-label')).split(' ');
  const [x, y] = [Number(a), Number(b)];
  return String(op === 'plus' ? x + y : op === 'min' ? x - y : x * y);
}

const focusTekst = (page) => page.evaluate(() => document.activeElement?.textContent ?? '');

export function tests({ server, artefacten }) {
  const adres = (zoek) => `${server.adres}/index.html?${zoek}`;
  return [
    {
      naam: 'vlam: ontsteken, aftellen en doven met het toetsenbord',
      doe: (plek) =>
        metPagina(plek, adres('scenario=rust'), { minderBeweging: true }, async ({ page }) => {
          await page.locator('.thuis .toneel').waitFor();
          // The main button holds the focus: Enter lights the flame.
          assert.match(await focusTekst(page), /^Ontsteek de vlam/);
          await page.keyboard.press('Enter');
          const tijd = page.getByRole('timer', { name: 'Resterende tijd' });
          await tijd.waitFor();
          assert.match(await tijd.innerText(), /^2[45]:\d\d$/);
          assert.equal(await page.locator('.status').innerText(), 'FOCUS · DE VLAM BRANDT');
          await page.getByRole('button', { name: 'Doof de vlam' }).click();
          const blad = page.getByRole('dialog', { name: 'De vlam doven?' });
          await blad.waitFor();
          assert.equal(await focusTekst(page), 'Blijf branden');
          await page.keyboard.press('Escape');
          await blad.waitFor({ state: 'detached' });
          assert.equal(await tijd.count(), 1);
        }),
    },
    {
      naam: 'vlam: verzilveren opent het slot',
      doe: (plek) =>
        metPagina(plek, adres('scenario=tegoed'), { breed: 1100, hoog: 720 }, async ({ page }) => {
          await page.getByRole('button', { name: /^Scroll-tegoed: 35 minuten/ }).click();
          const blad = page.getByRole('dialog', { name: 'Verzilveren' });
          await blad.waitFor();
          await page.screenshot({ path: `${artefacten}/vlam-verzilver.png` });
          assert.equal(await focusTekst(page), 'Open het slot 10 min');
          await page.keyboard.press('Enter');
          await blad.waitFor({ state: 'detached' });
          await page.getByText('Scroll-sessie loopt').waitFor();
          await page.getByRole('button', { name: 'Stop nu' }).click();
          await page.getByText('Scroll-sessie loopt').waitFor({ state: 'detached' });
          await page.locator('.toast', { hasText: /^Gestopt: \d+ min terug in je tegoed/ }).waitFor();
        }),
    },
    {
      naam: 'sleutel: sommen oplossen vanaf de sleutelkaart',
      doe: (plek) =>
        metPagina(plek, adres('scenario=schema'), { breed: 1100, hoog: 720, tijd: BUITEN_OPENINGSTIJD }, async ({ page }) => {
          await page.getByRole('button', { name: /^Op slot.*Sleutel · 3 sommen$/ }).click();
          const blad = page.getByRole('dialog', { name: 'Sleutel' });
          await blad.waitFor();
          assert.equal(await page.evaluate(() => document.activeElement?.className), 'sleutel-veld cijfers');
          await page.screenshot({ path: `${artefacten}/sleutel.png` });
          // The sum is generated content, not selectable text.
          assert.equal(await page.locator('.sleutel-som').innerText(), '');
          // A wrong answer first: as many digits as the answer has are judged at once.
          const goed = await antwoord(page);
          await page.keyboard.type(goed.slice(0, -1) + ((Number(goed.at(-1)) + 1) % 10));
          await page.getByText('Niet goed; nieuwe som. Rustig aan, het is geen race.').waitFor();
          for (let i = 0; i < 3; i++) {
            // Clicking beside the field keeps the focus there.
            await page.locator('.sleutel-kop').click();
            // The success view closes itself after 2.6 s: the page's clock stands still for the last answer.
            if (i === 2) await zetKlokStil(page);
            await page.keyboard.type(await antwoord(page));
          }
          await page.getByRole('dialog', { name: 'Sleutel gehaald' }).waitFor();
          await page.screenshot({ path: `${artefacten}/sleutel-gehaald.png` });
          await page.keyboard.press('Enter');
          await page.getByRole('dialog').waitFor({ state: 'detached' });
          await page.clock.resume();
          await page.getByText('Sleutel · het slot is open').waitFor();
        }),
    },
    {
      naam: 'viering: beloning ophalen en wegklikken',
      doe: (plek) =>
        metPagina(plek, adres('scenario=klaar'), { breed: 1100, hoog: 720, minderBeweging: true }, async ({ page }) => {
          const knop = page.getByRole('button', { name: 'Haal je beloning op' });
          await knop.waitFor();
          // The overlay ends by itself after about 3 s, which a loaded machine can miss between two polls:
          // the page notes what it showed the moment it came up.
          await page.evaluate(() => {
            window.__viering = null;
            new MutationObserver((_, w) => {
              const el = document.querySelector('.viering');
              if (!el || window.__viering) return;
              window.__viering = {
                rol: el.getAttribute('role'),
                modaal: el.getAttribute('aria-modal'),
                focus: document.activeElement?.textContent,
                tegoed: el.querySelector('.vr-tegoed')?.textContent,
                regel: el.querySelector('.vr-slot')?.textContent,
                vonken: el.querySelectorAll('canvas.vr-vonken').length,
              };
              w.disconnect();
            }).observe(document.body, { childList: true, subtree: true });
          });
          await knop.click();
          await page.waitForFunction(() => window.__viering !== null);
          await page.keyboard.press('Escape');
          await page.locator('.viering').waitFor({ state: 'detached' });
          assert.deepEqual(await page.evaluate(() => window.__viering), {
            rol: 'dialog', modaal: 'true', focus: 'Verder', tegoed: '+10 min scroll-tegoed', regel: 'Nog 1 ronde tot je dagdoel', vonken: 0,
          });
          await page.getByRole('button', { name: 'Start volgende ronde' }).waitFor();
        }),
    },
    {
      naam: 'viering: schermafdruk met vonken',
      doe: (plek) =>
        metPagina(plek, adres('scenario=vieringdoel'), { breed: 1100, hoog: 720 }, async ({ page }) => {
          // A slow first paint may let the overlay pass before it can be caught; the screenshot is then skipped.
          await page.locator('.viering').waitFor({ timeout: 10000 }).catch(() => {});
          await page.waitForTimeout(1200);
          if (await page.locator('.viering').count()) await page.screenshot({ path: `${artefacten}/viering-doel.png` });
        }),
    },
    {
      naam: 'welkom: alle stappen met het toetsenbord, toestemming en de eerste vlam',
      doe: (plek) =>
        metPagina(plek, adres('scenario=nieuw&platform=macos'), { breed: 1100, hoog: 720, minderBeweging: true }, async ({ page }) => {
          const welkom = page.locator('.welkom');
          const stap = () => welkom.getAttribute('data-stap');
          await welkom.waitFor();
          assert.equal(await page.getByRole('img', { name: /^Stap/ }).getAttribute('aria-label'), 'Stap 1 van 6');
          await page.keyboard.press('Enter');
          await page.locator('.welkom[data-stap="werking"]').waitFor();
          await page.keyboard.press('Enter');
          await page.locator('.welkom[data-stap="slot"]').waitFor();
          await page.screenshot({ path: `${artefacten}/welkom-slot.png` });
          await page.keyboard.press('Enter');
          await page.locator('.welkom[data-stap="toestemming"]').waitFor();
          const geef = page.getByRole('button', { name: 'Geef toestemming' }).first();
          // The question is out for under a second, which a loaded machine can miss between two polls:
          // the page notes the button it showed meanwhile.
          await page.evaluate(() => {
            window.__wachtOpJou = false;
            new MutationObserver((_, w) => {
              if (![...document.querySelectorAll('.welkom button')].some((b) => b.textContent === 'Wacht op jou')) return;
              window.__wachtOpJou = true;
              w.disconnect();
            }).observe(document.body, { childList: true, subtree: true, characterData: true });
          });
          await geef.click();
          await page.getByText('Geregeld').first().waitFor();
          assert.equal(await page.evaluate(() => window.__wachtOpJou), true, 'de knop zei "Wacht op jou" terwijl de vraag liep');
          await page.screenshot({ path: `${artefacten}/welkom-toestemming.png` });
          await page.getByRole('button', { name: /^(Verder|Later regelen)$/ }).click();
          await page.locator('.welkom[data-stap="blijf"]').waitFor();
          await page.keyboard.press('Escape');
          assert.equal(await stap(), 'toestemming');
          await page.keyboard.press('Enter');
          await page.keyboard.press('Enter');
          await page.locator('.welkom[data-stap="telefoon"]').waitFor();
          await page.keyboard.press('Enter');
          // The welcome ends with the first round burning on the flame screen.
          await page.getByRole('timer', { name: 'Resterende tijd' }).waitFor({ timeout: 10000 });
        }),
    },
    {
      naam: 'vlam: schermafdrukken',
      doe: async (plek) => {
        for (const [naam, zoek, breed, hoog] of [
          ['vlam-rust', 'scenario=rust', 1100, 720],
          ['vlam-klaar', 'scenario=klaar', 1100, 720],
          ['vlam-schema', 'scenario=schema', 1280, 860],
          ['vlam-smal', 'scenario=gekoppeld', 700, 820],
          ['welkom-werking', 'scenario=nieuw&platform=windows', 700, 800],
          ['verhuis', 'scenario=schijfkopie', 900, 680],
        ]) {
          await metPagina(plek, adres(zoek), { breed, hoog, tijd: zoek.includes('schema') ? BUITEN_OPENINGSTIJD : undefined }, async ({ page }) => {
            await page.locator('.thuis .toneel, .welkom, .verhuis').first().waitFor();
            if (naam === 'welkom-werking') await page.keyboard.press('Enter');
            await page.evaluate(() => document.fonts.ready);
            await page.waitForTimeout(500);
            await page.screenshot({ path: `${artefacten}/${naam}.png` });
          });
        }
      },
    },
  ];
}
