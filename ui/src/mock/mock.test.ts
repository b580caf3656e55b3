import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AppRegel, Beeld, BrowserRegel } from '../typen';
import { CATALOGUS } from './gegevens';
import { maakMock, vraagApparaat } from './mock';
import { siteUitInvoer } from './site';
import { leesParameters } from './staat';

const NU = new Date(2026, 2, 11, 10, 0).getTime(); // a Wednesday morning, Amsterdam

function mock(zoek = '', ua = 'Mozilla/5.0 (X11; Linux x86_64)') {
  const m = maakMock(leesParameters(zoek, ua), () => Date.now());
  const beelden: Beeld[] = [];
  const events: [string, unknown][] = [];
  m.luister('beeld', (b) => beelden.push(b as Beeld));
  for (const e of ['bericht', 'viering', 'open', 'schild']) m.luister(e, (p) => events.push([e, p]));
  return { m, beelden, events, beeld: () => m.vraag('beeld') as Promise<Beeld> };
}

beforeEach(() => vi.useFakeTimers({ now: NU }));
afterEach(() => vi.useRealTimers());

describe('mock backend', () => {
  it('rejects an unknown command with its name', async () => {
    await expect(mock().m.vraag('vlieg')).rejects.toBe('Onbekende opdracht: vlieg');
  });

  it('emits the view model only when its text changed', async () => {
    const { m, beelden } = mock();
    await m.vraag('sla_pauze_over');
    await m.vraag('zet_voorkeur', { naam: 'meldingen', waarde: true });
    expect(beelden).toHaveLength(0);
    await m.vraag('zet_voorkeur', { naam: 'meldingen', waarde: false });
    expect(beelden).toHaveLength(1);
    expect(beelden[0].voorkeuren.meldingen).toBe(false);
    await expect(m.vraag('zet_voorkeur', { naam: 'kleur', waarde: true })).rejects.toBe('Onbekende voorkeur: kleur');
  });

  it('prepares the start state with three weeks of history', async () => {
    const b = await mock().beeld();
    expect(b.staat.totalRounds).toBe(61);
    expect(b.vandaag).toEqual({ rounds: 2, aborted: 0, focusMinutes: 50, earnedMinutes: 20, spentMinutes: 10, sleutels: 0 });
    expect(b.dagReeks).toBe(4); // today and the three days before it; the fourth day back had no rounds
    expect(b.langsteDagReeks).toBe(7);
    expect(b.besteDag).toMatchObject({ rondes: 6, focusMinuten: 150 });
    expect(b.week.map((d) => d.letter).join('')).toBe('DVZZMDW');
    expect(b.week.map((d) => d.rondes)).toEqual([4, 5, 0, 2, 4, 3, 2]);
    expect(b.statusRegel).toBe('De vlam wacht op jou');
    expect(b.vlamSchaal).toBeCloseTo(0.88);
    expect(b.slot.reden).toEqual({ soort: 'altijd' });
    expect(b.slot.sleutelBlokkade).toEqual({ soort: 'nietNodig' });
    expect(b.app.platform).toBe('macos');
    expect(b.bureaublad.sites).toHaveLength(5);
  });

  it('follows a round from lighting to the celebration and the pause', async () => {
    const { m, events, beeld } = mock('scenario=tegoed');
    await m.vraag('start_ronde');
    await expect(m.vraag('start_ronde')).rejects.toBe('Er loopt al een ronde.');
    await expect(m.vraag('start_scroll', { minuten: 5 })).rejects.toBe('De vlam brandt. Verzilveren kan na je ronde.');
    await expect(m.vraag('sites_weg', { sites: ['x.com'] })).rejects.toBe('Tijdens een ronde blijft je slot zoals het is.');
    expect((await beeld()).statusRegel).toBe('Focus · de vlam brandt');
    vi.setSystemTime(Date.now() + 25 * 60_000);
    await vi.advanceTimersByTimeAsync(1000);
    expect((await beeld()).staat.phase).toBe('awaitingHearth');
    await m.vraag('haal_binnen');
    const b = await beeld();
    expect(b.vandaag.rounds).toBe(3);
    expect(b.tegoedMinuten).toBe(45);
    expect(b.pauzeActief).toBe(true);
    expect(events.map(([e]) => e)).toEqual(['bericht', 'bericht', 'viering', 'bericht']);
    expect(events[2][1]).toEqual({ rondesVandaag: 3, doel: 4, verdiendeMinuten: 10, doelGehaald: false, langePauze: false });
    expect(events[3][1]).toEqual({ tekst: 'Ronde geteld. Pauze: 5 minuten.', stijl: 'succes' });
  });

  it('spends credit in a session and gives the rest back', async () => {
    const { m, beeld, events } = mock('scenario=tegoed');
    await expect(m.vraag('start_scroll', { minuten: 0 })).resolves.toBeNull();
    let b = await beeld();
    expect(b.scrollActief).toBe(true);
    expect(b.tegoedMinuten).toBe(34);
    await expect(m.vraag('start_scroll', { minuten: 5 })).rejects.toBe('Daar is nu geen tegoed voor.');
    await m.vraag('stop_scroll');
    b = await beeld();
    expect(b.tegoedMinuten).toBe(35);
    expect(events.at(-1)![1]).toEqual({ tekst: 'Gestopt: 1 min terug in je tegoed. Het slot is weer dicht.', stijl: 'succes' });
    await expect(mock().m.vraag('start_scroll', { minuten: 5 })).rejects.toBe('Daar is nu geen tegoed voor.');
  });

  it('celebrates the collected round 600 ms after loading in vieringschema', async () => {
    const { events } = mock('scenario=vieringschema');
    await vi.advanceTimersByTimeAsync(599);
    expect(events.filter(([e]) => e === 'viering')).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(events.find(([e]) => e === 'viering')![1]).toMatchObject({ rondesVandaag: 3, verdiendeMinuten: 0 });
  });

  it('keeps the vault shut: no loosening, no quitting, keys refused', async () => {
    const { m, beeld } = mock('scenario=kluis');
    const b = await beeld();
    expect(b.slot.kluisDicht).toBe(true);
    expect(b.meestartenVast).toBe('Blijft aan zolang je vangnet aan staat');
    expect(b.bijwerken.vast).toBe('Bijwerken kan als de kluis open is');
    await expect(m.vraag('stop_app')).rejects.toBe('Stoppen kan nu niet: je hebt een afspraak met jezelf lopen.');
    await expect(m.vraag('start_sleutel')).rejects.toBe('Er is nu geen sleutel te halen.');
    await expect(m.vraag('vraag_code')).rejects.toBe('De kluis is dicht. Aansluiten bij een ander vuur kan tijdens een openingstijd.');
    await m.vraag('wijzig_config', { config: { ...b.staat.config, slotModus: 'verdienen', vangnet: false } });
    const na = await beeld();
    expect(na.staat.config.slotModus).toBe('schema');
    expect(na.staat.config.vangnet).toBe(true);
  });

  it('normalises sites as the program does', () => {
    const gevallen: [string, string | null][] = [
      ['  HTTPS://www.YouTube.com/watch?v=1#t ', 'youtube.com/watch'],
      ['http://nu.nl/', 'nu.nl'],
      ['reddit.com/r/nl//', 'reddit.com/r/nl'],
      ['localhost', null],
      ['geen site', null],
      ['ftp://x.com', null],
      ['', null],
    ];
    for (const [invoer, uit] of gevallen) expect(siteUitInvoer(invoer), invoer).toBe(uit);
  });

  it('adds only websites and refuses input without one', async () => {
    const { m, beeld } = mock('scenario=leeg');
    await expect(m.vraag('sites_erbij', { invoer: ['onzin', 'www.nu.nl'] })).resolves.toEqual(['nu.nl']);
    await expect(m.vraag('sites_erbij', { invoer: ['onzin'] })).rejects.toBe('Dat is geen website. Probeer iets als youtube.com.');
    expect((await beeld()).bureaublad.sites).toEqual(['nu.nl']);
  });

  it('admits the sample phone for a ZZ code that a look-up refuses', async () => {
    const { m, beeld } = mock();
    const bekijk = m.vraag('bekijk_code', { code: 'ZZ12-3456' });
    const keur = m.vraag('keur_code', { code: 'ZZ12-3456' });
    const afgewezen = expect(bekijk).rejects.toBe('Die code klopt niet of is verlopen.');
    await vi.advanceTimersByTimeAsync(500);
    await afgewezen;
    await expect(keur).resolves.toBe('Mijn iPhone');
    const b = await beeld();
    expect(b.sync.gekoppeld).toBe(true);
    expect(b.sync.apparaten.map((a) => a.naam)).toEqual(['Mijn MacBook Pro', 'Mijn iPhone']);
  });

  it.each([
    ['ww12-abcd', { naam: 'Werk-pc', platform: 'windows' }],
    ['MM123456', { naam: 'Mijn MacBook Air', platform: 'macos' }],
    ['LL123456', { naam: 'Werkstation', platform: 'linux' }],
    ['R4TW8HJC', { naam: 'Mijn iPhone', platform: 'ios' }],
    ['R4TW8HJ', null],
    ['ZZ345678', null],
  ])('the asking device of %s', (code, apparaat) => expect(vraagApparaat(code)).toEqual(apparaat));

  it('answers the shield state only in the lock window', async () => {
    await expect(mock().m.vraag('schild_stand')).resolves.toBeNull();
    const stand = await mock('venster=schild&scenario=websitedicht').m.vraag('schild_stand');
    expect(stand).toMatchObject({ doelwit: 'YouTube', soort: 'slot', voorbeeld: false, klokVerschil: 0 });
    expect((stand as { tekst: { ondertitel: string } }).tekst.ondertitel).toBe(
      'Je scroll-tegoed is op. Eén focusronde van 25 min levert 10 min op. De vlam wacht op je. Zen liet de slotpagina niet zien en is daarom van het scherm.',
    );
    const schema = await mock('venster=schild&scenario=schema').m.vraag('schild_stand');
    expect(schema).toMatchObject({
      tekst: {
        titel: 'Discord staat op slot',
        ondertitel: 'Open om 12:30. Eerder erbij? Los 3 sommen op voor een sleutel.',
        actie: { soort: 'sleutel', label: 'Haal een sleutel · 3 sommen' },
      },
    });
  });

  it('picks the platform from the address, else from the browser', async () => {
    expect((await mock('', 'Mozilla/5.0 (Windows NT 10.0)').beeld()).app.platform).toBe('windows');
    const w = await mock('platform=windows&scenario=toestemming').beeld();
    expect(w.voorkeuren.apparaatNaam).toBe('Werk-pc');
    expect(w.toestemmingNodig).toEqual([]);
    expect((await mock('scenario=meekijken').beeld()).toestemmingNodig).toEqual(['Zen']);
    expect((await mock('scenario=toestemming').beeld()).toestemmingNodig).toEqual(['Safari']);
  });

  it('plays a Linux desktop: desktop entries, the Linux list, one accessibility switch for every browser', async () => {
    const { m, beeld } = mock('platform=linux&scenario=toestemming');
    const b = await beeld();
    expect(b.app).toMatchObject({ platform: 'linux', beperking: null, systeemvak: true });
    expect(b.voorkeuren.apparaatNaam).toBe('Mijn laptop');
    expect(b.apps).toEqual([{ id: 'discord', naam: 'Discord' }]);
    expect(b.bureaublad.appsLinux).toEqual(b.apps);
    const lijst = m.vraag('apps_lijst');
    await vi.advanceTimersByTimeAsync(250);
    const apps = (await lijst) as AppRegel[];
    expect(apps.every((a) => a.pad.endsWith(`/${a.id}.desktop`))).toBe(true);
    expect(apps.find((a) => a.naam === 'Spotify')?.pad).toBe('/var/lib/flatpak/exports/share/applications/com.spotify.Client.desktop');
    // The drawn icon of a desktop entry takes the application's name, not the reverse domain.
    expect(decodeURIComponent(String(await m.vraag('app_icoon', { pad: apps.find((a) => a.naam === 'Spotify')!.pad })))).toContain('>S</text>');
    await m.vraag('app_erbij', { id: 'steam', naam: 'Steam' });
    const na = await beeld();
    expect(na.bureaublad.appsLinux.map((a) => a.id)).toEqual(['discord', 'steam']);
    expect(na.bureaublad.appsMacos.map((a) => a.id)).toEqual(['com.hnc.Discord']);

    expect(b.toestemmingNodig).toEqual(['Firefox ESR', 'Chromium']);
    const browsers = (await m.vraag('browsers')) as BrowserRegel[];
    expect(browsers.map((x) => [x.id, x.plek, x.toestemming])).toEqual([
      ['firefox-esr', 'toegankelijkheid', 'nogNietGevraagd'],
      ['chromium', 'toegankelijkheid', 'nogNietGevraagd'],
      ['google-chrome', 'toegankelijkheid', 'nogNietGevraagd'],
    ]);
    const gevraagd = m.vraag('vraag_toestemming', { id: 'firefox-esr' });
    await vi.advanceTimersByTimeAsync(600);
    await expect(gevraagd).resolves.toBe('gegeven');
    await expect(m.vraag('toestemming', { id: 'chromium' })).resolves.toBe('gegeven');
    expect((await beeld()).toestemmingNodig).toEqual([]);
  });

  it('on Linux never runs from a disk image; a limited session and a missing tray are scenarios of their own', async () => {
    expect((await mock('platform=linux&scenario=schijfkopie').beeld()).app.vanSchijfkopie).toBe(false);
    expect((await mock('platform=macos&scenario=schijfkopie').beeld()).app.vanSchijfkopie).toBe(true);
    expect((await mock('platform=linux&scenario=beperkt').beeld()).app.beperking).toBe('Deze sessie kan geen apps verbergen. Websites gaan wel dicht.');
    expect((await mock('platform=linux&systeemvak=uit').beeld()).app.systeemvak).toBe(false);
    expect((await mock('platform=linux&systeemvak=icoon').beeld()).app).toMatchObject({ systeemvak: true, vakTijd: false });
    const schild = await mock('platform=linux&venster=schild&scenario=browserdicht').m.vraag('schild_stand');
    expect(schild).toMatchObject({ doelwit: 'Firefox ESR', tekst: { titel: 'Firefox ESR staat op slot' } });
  });

  it('walks an update through fetching and installing', async () => {
    const { m, beelden } = mock('bijwerken=nieuw');
    const klaar = m.vraag('werk_bij');
    await vi.advanceTimersByTimeAsync(10_000);
    await klaar;
    const standen = beelden.map((b) => `${b.bijwerken.stand}${b.bijwerken.procent ?? ''}`);
    expect(standen).toEqual(['ophalen0', 'ophalen25', 'ophalen55', 'ophalen80', 'ophalen100', 'installeren', 'bij']);
    await expect(m.vraag('werk_bij')).rejects.toBe('Je hebt de nieuwste versie al.');
    await expect(mock('bijwerken=pagina').m.vraag('werk_bij')).rejects.toMatch(/^Zindra kan zichzelf op deze plek niet bijwerken/);
  });

  it('has the catalogue of 46 sites in five groups', () => {
    const tel = (g: string) => CATALOGUS.filter((c) => c.groep === g).length;
    expect(CATALOGUS).toHaveLength(46);
    expect(['sociaal', 'video', 'nieuws', 'winkelen', 'spel'].map(tel)).toEqual([14, 11, 7, 8, 6]);
  });

  it('draws the same year of history on every run', async () => {
    const a = await mock('scenario=jaar').beeld();
    const b = await mock('scenario=jaar').beeld();
    expect(a.staat.stats).toEqual(b.staat.stats);
    expect(Object.keys(a.staat.stats).length).toBeGreaterThan(100);
    expect(a.totaalFocusMinuten).toBe(a.staat.totalRounds * 25 - 0);
  });
});

describe('mock backend events', () => {
  it('delivers the prepared "open" to a listener that arrives late', async () => {
    const m = maakMock(leesParameters('open=bijwerken', ''), () => Date.now());
    await vi.advanceTimersByTimeAsync(1000);
    const gezien: unknown[] = [];
    m.luister('open', (p) => gezien.push(p));
    await vi.advanceTimersByTimeAsync(1);
    expect(gezien).toEqual([{ scherm: 'instellingen', actie: 'bijwerken' }]);
  });
});
