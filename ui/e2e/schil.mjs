// The page inside our shell, in Chromium: a stand-in for the shell defines
// window.__ZINDRA__ and window.webkit.messageHandlers.zindra as the bridge
// protocol describes, and answers commands with the mock program behind it.
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { metPagina, verwachtScherm } from './pagina.mjs';

function shell({ venster, scenario, mock, eersteBeeldFaalt, platform }) {
  const berichten = (window.__berichten = []);
  const programma = import(mock).then((m) =>
    m.maakMock({ scenario, platform, venster, bijwerken: null, proef: false, weiger: null, open: null }),
  );
  let mislukt = 0;
  window.__ZINDRA__ = { venster };
  programma.then((p) => {
    for (const naam of ['beeld', 'bericht', 'viering', 'open', 'schild'])
      p.luister(naam, (payload) => window.__ZINDRA__.ontvang?.(naam, JSON.stringify(payload ?? null)));
  });
  window.webkit = {
    messageHandlers: {
      zindra: {
        async postMessage(tekst) {
          if (typeof tekst !== 'string') return JSON.stringify({ fout: 'onbekend bericht' });
          const b = JSON.parse(tekst);
          berichten.push(b);
          if (b.soort === 'venster') return JSON.stringify({ ok: null });
          if (b.soort !== 'opdracht') return JSON.stringify({ fout: 'onbekend bericht' });
          if (b.naam === 'beeld' && mislukt < eersteBeeldFaalt) {
            mislukt++;
            return JSON.stringify({ fout: '' });
          }
          try {
            return JSON.stringify({ ok: await (await programma).vraag(b.naam, b.args) });
          } catch (e) {
            return JSON.stringify({ fout: typeof e === 'string' ? e : '' });
          }
        },
      },
    },
  };
}

export function tests({ server, ui }) {
  const mock = '/assets/' + readdirSync(join(ui, 'dist/assets')).find((n) => /^mock-.*\.js$/.test(n));
  const inShell = (plek, opties, grootte, doe) =>
    metPagina(plek, `${server.adres}/index.html`, grootte, doe, async (page) => page.addInitScript(shell, { mock, eersteBeeldFaalt: 0, platform: 'macos', ...opties }));
  const berichten = (page) => page.evaluate(() => window.__berichten.map((b) => (b.soort === 'venster' ? `venster ${b.actie}` : `${b.naam} ${JSON.stringify(b.args)}`)));
  return [
    {
      naam: 'in de schil: opdrachten, gebeurtenissen en slepen via de brug',
      doe: (plek) =>
        inShell(plek, { venster: 'hoofd', scenario: 'rust', eersteBeeldFaalt: 2 }, {}, async ({ page }) => {
          // The first view model fails twice; the page asks again until it has one.
          await page.locator('.schil nav.rail').waitFor({ timeout: 10000 });
          const begin = await berichten(page);
          assert.deepEqual(begin.slice(0, 4), ['beeld {}', 'site_catalogus {}', 'log_regel ' + JSON.stringify({ regel: 'hoofd: eerste beeld mislukt: Dat lukte niet.' }), 'beeld {}']);
          assert.equal(begin.filter((b) => b === 'beeld {}').length, 3);
          // Dragging: a press on the title bar starts a window drag, a press on a button does not.
          await page.locator('.balk').click({ position: { x: 300, y: 20 } });
          await page.locator('.rail-knop', { hasText: 'Slot' }).click();
          // The lock screen asks for its lists; only window calls matter here.
          const na = (await berichten(page)).slice(begin.length).filter((b) => b.startsWith('venster '));
          assert.deepEqual(na, ['venster sleep']);
          // An event from the program reaches the page as data.
          await page.evaluate(() => window.__ZINDRA__.ontvang('open', JSON.stringify({ scherm: 'apparaten', actie: null })));
          await verwachtScherm(page, 'apparaten');
          // The toast lasts 3.5 s: the page itself notes what it showed, so a slow machine cannot miss it.
          const toast = await page.evaluate(
            () =>
              new Promise((klaar) => {
                new MutationObserver((_, o) => {
                  const t = document.querySelector('.toast');
                  if (!t) return;
                  o.disconnect();
                  klaar({ tekst: t.textContent, beelden: t.querySelectorAll('img').length });
                }).observe(document.body, { childList: true, subtree: true });
                window.__ZINDRA__.ontvang('bericht', JSON.stringify({ tekst: '<img src=x onerror=alert(1)>', stijl: 'info' }));
              }),
          );
          assert.deepEqual(toast, { tekst: '<img src=x onerror=alert(1)>', beelden: 0 });
        }),
    },
    {
      naam: 'in de schil: vensterknoppen en scriptfouten naar het logboek',
      doe: (plek) =>
        inShell(plek, { venster: 'hoofd', scenario: 'rust', platform: 'windows' }, {}, async ({ page, problemen }) => {
          await page.locator('.schil nav.rail').waitFor();
          await page.getByRole('button', { name: 'Minimaliseer' }).click();
          await page.evaluate(() => setTimeout(() => { throw new Error('kapot'); }));
          await page.evaluate(() => Promise.reject(new Error('weg')) && null);
          await page.waitForFunction(() => window.__berichten.filter((b) => b.naam === 'log_regel').length >= 2);
          const b = await berichten(page);
          assert.ok(b.includes('venster {"actie":"minimaliseer"}'), b.join('\n'));
          const log = b.filter((x) => x.startsWith('log_regel')).map((x) => JSON.parse(x.slice(10)).regel);
          assert.ok(log.some((r) => /^hoofd: Uncaught Error: kapot \(.*:\d+\)$/.test(r)), log.join('\n'));
          assert.ok(log.includes('hoofd: onafgehandeld: weg'), log.join('\n'));
          // These were provoked on purpose.
          problemen.splice(0, problemen.length, ...problemen.filter((p) => !/kapot|weg/.test(p)));
        }),
    },
    {
      naam: 'in de schil: mini opent het hoofdvenster, schild stuurt zijn acties',
      doe: async (plek) => {
        await inShell(plek, { venster: 'mini', scenario: 'brandt' }, { breed: 168, hoog: 196 }, async ({ page }) => {
          await page.locator('.mini .tijd').waitFor();
          await page.locator('.mini').hover();
          await page.getByRole('button', { name: 'Open Zindra' }).click();
          await page.waitForFunction(() => window.__berichten.some((b) => b.naam === 'venster'));
          assert.ok((await berichten(page)).includes('venster {"actie":"toon"}'));
        });
        await inShell(plek, { venster: 'schild', scenario: 'tegoed' }, { breed: 480, hoog: 640 }, async ({ page }) => {
          await page.locator('.schild').waitFor();
          await page.keyboard.press('Escape');
          await page.waitForFunction(() => window.__berichten.some((b) => b.naam === 'schild_actie'));
          const b = await berichten(page);
          assert.equal(b[0], 'schild_stand {}');
          assert.ok(b.includes('schild_actie {"actie":"oke"}'));
          assert.equal(b.filter((x) => x.startsWith('site_catalogus')).length, 0, 'the lock window has no Bron');
        });
      },
    },
  ];
}
