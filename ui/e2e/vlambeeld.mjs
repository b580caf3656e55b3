// The flame's picture at fixed moments, compared with the stored pictures in
// e2e/referentie/. ZINDRA_VLAM_REFERENTIE=maak writes them afresh instead.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { metPagina } from './pagina.mjs';

// Two moments: sparks and tongues stand differently at each.
const MOMENTEN = [Date.UTC(2026, 2, 11, 9, 0, 0, 0), Date.UTC(2026, 2, 11, 9, 0, 7, 350)];

const GEVALLEN = [
  ['rust', 'scenario=rust', 1100, 720],
  ['brandt', 'scenario=brandt', 1100, 720],
  ['klaar', 'scenario=klaar', 1100, 720],
  ['mini', 'venster=mini&scenario=brandt', 320, 120],
];

// Per channel, a difference up to this counts as equal (resampling of cached
// layers); beyond it a pixel differs. The picture may have only a few such.
const RUIS = 10;
const MAX_AFWIJKEND = 0.002;

/** Compares two PNG pictures in a blank page of the browser: [pixels, differing, largest difference]. */
async function vergelijk(context, a, b) {
  const page = await context.newPage();
  try {
    return await page.evaluate(
      async ([x, y, ruis]) => {
        const laad = async (b64) => {
          const img = new Image();
          img.src = `data:image/png;base64,${b64}`;
          await img.decode();
          const c = document.createElement('canvas');
          c.width = img.width;
          c.height = img.height;
          const ctx = c.getContext('2d');
          ctx.drawImage(img, 0, 0);
          return ctx.getImageData(0, 0, c.width, c.height);
        };
        const [p, q] = [await laad(x), await laad(y)];
        if (p.width !== q.width || p.height !== q.height) return [-1, -1, -1];
        let afwijkend = 0;
        let grootste = 0;
        for (let i = 0; i < p.data.length; i += 4) {
          let d = 0;
          for (let k = 0; k < 4; k++) d = Math.max(d, Math.abs(p.data[i + k] - q.data[i + k]));
          grootste = Math.max(grootste, d);
          if (d > ruis) afwijkend++;
        }
        return [p.width * p.height, afwijkend, grootste];
      },
      [a.toString('base64'), b.toString('base64'), RUIS],
    );
  } finally {
    await page.close();
  }
}

export function tests({ server, artefacten, ui }) {
  const maak = process.env.ZINDRA_VLAM_REFERENTIE === 'maak';
  return GEVALLEN.map(([naam, zoek, breed, hoog]) => ({
    naam: `vlam: tekening gelijk aan de referentie (${naam})`,
    doe: async (plek) => {
      for (const [i, moment] of MOMENTEN.entries()) {
        const bestand = `vlam-${naam}-${i}.png`;
        const voor = async (page) => page.clock.setFixedTime(moment);
        await metPagina(plek, `${server.adres}/index.html?${zoek}`, { breed, hoog, tijd: moment }, async ({ page }) => {
          const canvas = page.locator('.vlam canvas').first();
          await canvas.waitFor();
          // Time stands still, so every frame draws the same picture once the first has come.
          await page.waitForTimeout(400);
          const beeld = await canvas.screenshot({ omitBackground: true });
          writeFileSync(join(artefacten, bestand), beeld);
          const referentie = join(ui, 'e2e/referentie', bestand);
          if (maak) {
            writeFileSync(referentie, beeld);
            return;
          }
          assert.ok(existsSync(referentie), `${bestand} ontbreekt`);
          const [pixels, afwijkend, grootste] = await vergelijk(plek.page.context(), readFileSync(referentie), beeld);
          if (process.env.ZINDRA_VLAM_TOON) console.log(bestand, pixels, afwijkend, grootste);
          assert.ok(pixels > 0, `${bestand}: andere maat dan de referentie`);
          assert.ok(afwijkend <= pixels * MAX_AFWIJKEND, `${bestand}: ${afwijkend} van ${pixels} pixels wijken af (grootste verschil ${grootste})`);
        }, voor);
      }
    },
  }));
}
