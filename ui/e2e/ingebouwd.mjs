// The embedded table as the program serves it (the C++ server over loopback):
// every window loads under the program's policy, fonts included.
import assert from 'node:assert/strict';
import { metPagina } from './pagina.mjs';

export function tests({ startUiserver }) {
  return ['hoofd', 'mini', 'schild'].map((venster) => ({
    naam: `ingebouwde bestanden in ${venster}`,
    doe: async (plek) => {
      const server = await startUiserver();
      assert.ok(server, 'zindra-uiserver ontbreekt: bouw eerst build/gewoon (of zet ZINDRA_UISERVER)');
      try {
        await metPagina(plek, `${server.adres}/index.html?scenario=brandt&venster=${venster}`, {}, async ({ page, antwoord, problemen }) => {
          const beleid = antwoord.headers()['content-security-policy'];
          assert.match(beleid, /^default-src 'self'; .*script-src 'self'( 'sha256-[A-Za-z0-9+/]{43}=')+$/);
          assert.doesNotMatch(beleid, /ipc/);
          assert.equal(antwoord.headers()['x-content-type-options'], 'nosniff');
          await page.locator(venster === 'hoofd' ? '.schil nav.rail' : venster === 'mini' ? '.mini .tijd' : '.schild').waitFor();
          await page.evaluate(() => document.fonts.ready);
          const font = await page.evaluate(() => document.fonts.check('800 16px "Nunito Variable"'));
          assert.equal(font, true, 'Nunito geladen');
          // An inline script is refused by the policy.
          const inline = await page.evaluate(() => {
            window.__inline = false;
            const s = document.createElement('script');
            s.textContent = 'window.__inline = true';
            document.body.append(s);
            // The violation is reported asynchronously.
            return new Promise((klaar) => {
              const begin = Date.now();
              const kijk = () =>
                window.__schendingen.length > 0 || Date.now() - begin > 5000
                  ? klaar({ uit: window.__inline, schendingen: window.__schendingen.splice(0) })
                  : setTimeout(kijk, 20);
              kijk();
            });
          });
          assert.deepEqual(inline, { uit: false, schendingen: ['script-src-elem inline'] });
          await page.waitForTimeout(50);
          const melding = problemen.findIndex((p) => p.includes('violates the following Content Security Policy'));
          assert.ok(melding >= 0, 'Chromium meldt de geweigerde inline script');
          problemen.splice(melding, 1);
        });
      } finally {
        server.stop();
      }
    },
  }));
}
