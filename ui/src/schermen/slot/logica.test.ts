import { describe, expect, it } from 'vitest';
import type { Beeld, BrowserRegel, CatalogusItem } from '../../typen';
import { zoekApps } from './apps';
import { groepeer, merkNaam, namenTekst, samenvatting, splitsInvoer, splitsSites, toevoegUitslag } from './sites';
import { standTitel } from './stand';
import { merkLetter, tint } from './tint';
import { browserToestand, vindVoorop } from './useBrowsers';

const item = (naam: string, groep: string, ...domeinen: string[]) => ({ naam, domeinen, groep }) as CatalogusItem;
const CATALOGUS = [
  item('Instagram', 'sociaal', 'instagram.com'),
  item('X', 'sociaal', 'x.com', 'twitter.com'),
  item('YouTube', 'video', 'youtube.com'),
  item('YouTube Shorts', 'video', 'youtube.com/shorts'),
  item('Kahoot', 'leren', 'kahoot.com'),
  item('Steam', 'spel', 'store.steampowered.com', 'steamcommunity.com'),
];

describe('site split', () => {
  it('an entry is on only when all its domains are ruled; the rest are own sites', () => {
    const s = splitsSites(['x.com', 'instagram.com', 'voorbeeld.nl', 'youtube.com/shorts'], CATALOGUS);
    expect([...s.aan].sort()).toEqual(['Instagram', 'YouTube Shorts']);
    expect(s.eigen).toEqual(['x.com', 'voorbeeld.nl']);
    expect(s.telling).toBe(4);
    expect(splitsSites([], CATALOGUS).telling).toBe(0);
  });

  it('groups in display order, unknown groups last as Overig, empty groups left out', () => {
    expect(groepeer(CATALOGUS).map((g) => [g.naam, g.items.length])).toEqual([
      ['Sociaal', 2], ['Video', 2], ['Spellen', 1], ['Overig', 1],
    ]);
  });

  it.each([
    [[], ''],
    [['Safari'], 'Safari'],
    [['Safari', 'Zen'], 'Safari en Zen'],
    [['Safari', 'Zen', 'Firefox'], 'Safari, Zen en Firefox'],
  ])('names %j read "%s"', (namen, tekst) => expect(namenTekst(namen)).toBe(tekst));

  it.each([
    [0, 0, ''], [1, 0, '1 website'], [0, 1, '1 app'], [3, 2, '3 websites en 2 apps'],
  ])('summary of %i sites and %i apps', (s, a, tekst) => expect(samenvatting(s, a)).toBe(tekst));

  it('splits the field on blanks, commas and semicolons', () => {
    expect(splitsInvoer('  a.nl, b.nl;c.nl\td.nl ,; ')).toEqual(['a.nl', 'b.nl', 'c.nl', 'd.nl']);
    expect(splitsInvoer(' ;, ')).toEqual([]);
  });

  it('marks an own site with the entry of the same host', () => {
    expect(merkNaam('youtube.com/watch', CATALOGUS)).toBe('YouTube');
    expect(merkNaam('twitter.com', CATALOGUS)).toBe('X');
    expect(merkNaam('voorbeeld.nl', CATALOGUS)).toBe('voorbeeld.nl');
  });

  it.each([
    [['x.com'], ['x.com'], { tekst: 'x.com stond al op de lijst.', stijl: 'info' }],
    [['x.com', 'a.nl'], ['x.com', 'a.nl'], { tekst: 'Die stonden al op de lijst.', stijl: 'info' }],
    [['x.com'], ['twitter.com'], { tekst: 'X staat nu aan.', stijl: 'succes' }],
    [[], ['store.steampowered.com', 'steamcommunity.com'], { tekst: 'Steam staat nu aan.', stijl: 'succes' }],
    [[], ['twitter.com'], null],
    [[], ['nieuw.nl'], null],
  ])('after adding to %j the answer %j tells %j', (oud, antwoord, uit) => expect(toevoegUitslag(oud, antwoord, CATALOGUS)).toEqual(uit));
});

describe('letter mark', () => {
  it.each([
    ['Instagram', 330], ['  YouTube ', 0], ['TikTok', -1], ['Safari', 211], ['ab', (97 * 31 + 98) % 360],
  ])('%s has hue %i', (naam, h) => expect(tint(naam)).toBe(h));

  it.each([
    ['instagram', 'I'], ['9gag', '9'], ['  .élan', 'É'], ['', '?'], ['+-', '?'],
  ])('%s shows %s', (naam, letter) => expect(merkLetter(naam)).toBe(letter));
});

const NU = new Date(2026, 2, 4, 10, 0).getTime();
const UUR = 3_600_000;

function beeld(w: { hier?: Beeld['slot']['hier']; bereik?: 'altijd' | 'ronde'; scroll?: number | null; einde?: number | null }): Beeld {
  return {
    scrollActief: w.scroll != null,
    staat: { scrollEndsAt: w.scroll ?? null },
    voorkeuren: { bereik: w.bereik ?? 'altijd' },
    slot: { hier: w.hier ?? null, lopendTijdvakEinde: w.einde ?? null },
  } as unknown as Beeld;
}

describe('status title', () => {
  it.each([
    ['nothing locked', beeld({ hier: { soort: 'altijd' } }), false, 'Er staat nog niets op slot.'],
    ['scroll session', beeld({ scroll: NU + UUR, einde: NU + 2 * UUR }), true, 'Nu open tot 11:00.'],
    ['only during rounds', beeld({ bereik: 'ronde' }), true, 'Gaat dicht zodra de vlam brandt.'],
    ['in a window', beeld({ einde: NU + 2 * UUR }), true, 'Open tot 12:00.'],
    ['open', beeld({}), true, 'Nu open.'],
    ['round', beeld({ hier: { soort: 'ronde', tot: NU + UUR } }), true, 'Dicht tot je ronde klaar is.'],
    ['closed until tomorrow', beeld({ hier: { soort: 'gesloten', open: NU + 24 * UUR } }), true, 'Dicht tot morgen 10:00.'],
    ['closed without windows', beeld({ hier: { soort: 'gesloten', open: null } }), true, 'Dicht. Nog geen openingstijd ingesteld.'],
    ['earn mode', beeld({ hier: { soort: 'altijd' } }), true, 'Dicht tot je tegoed verzilvert.'],
  ])('%s', (_n, b, iets, titel) => expect(standTitel(b, iets, NU)).toBe(titel));
});

const browser = (id: string, w: Partial<BrowserRegel> = {}): BrowserRegel => ({
  id, naam: id, soort: 'chromium', ondersteund: true, actief: true, toestemming: 'gegeven', plek: 'automatisering', ...w,
});

describe('browser states', () => {
  const zen = browser('zen', { soort: 'firefox', plek: 'toegankelijkheid', toestemming: 'nogNietGevraagd', actief: false });
  const firefox = browser('firefox', { soort: 'firefox', plek: 'toegankelijkheid', toestemming: 'nogNietGevraagd' });

  it('the running Gecko browser leads the Accessibility question, else the first', () => {
    expect(vindVoorop([browser('safari'), zen, firefox])?.id).toBe('firefox');
    expect(vindVoorop([zen, { ...firefox, actief: false }])?.id).toBe('zen');
    expect(vindVoorop([browser('safari'), { ...firefox, ondersteund: false }])).toBeUndefined();
  });

  it.each([
    [browser('a', { toestemming: 'gegeven' }), false, 'goed'],
    [browser('a', { toestemming: 'nietNodig' }), false, 'goed'],
    [browser('a', { toestemming: 'nogNietGevraagd' }), true, 'vraag'],
    [browser('a', { toestemming: 'geweigerd' }), false, 'geweigerd'],
    [browser('a', { toestemming: 'nietActief' }), false, 'slaapt'],
    [browser('a', { ondersteund: false, toestemming: 'gegeven' }), false, 'kanNiet'],
    [firefox, false, 'vraag'],
    [firefox, true, 'verwezen'],
    [zen, false, 'volgt'],
    [zen, true, 'volgt'],
  ])('%j with referral %s is %s', (b, verwezen, t) => expect(browserToestand(b, verwezen, firefox)).toBe(t));
});

describe('application search', () => {
  const app = (naam: string, voorgesteld = false) => ({ id: naam, naam, pad: `/Applications/${naam}.app`, voorgesteld });
  const APPS = [app('Zoom'), app('Café'), app('Éénrichting'), app('agenda'), app('Discord', true), app('Berichten', true)];

  it('folds accents and case, and sorts in Dutch order', () => {
    expect(zoekApps(APPS, ' CAFE ').flatMap((g) => g.apps.map((a) => a.naam))).toEqual(['Café']);
    expect(zoekApps(APPS, 'e')).toEqual([
      { kop: 'Vaak afleidend', apps: [APPS[5]] },
      { kop: 'Alle andere apps', apps: [APPS[3], APPS[1], APPS[2]] },
    ]);
    expect(zoekApps(APPS, 'qq')).toEqual([]);
  });

  it('without suggested matches the only group is "Apps op deze computer"', () => {
    expect(zoekApps(APPS, 'z').map((g) => g.kop)).toEqual(['Apps op deze computer']);
  });
});
