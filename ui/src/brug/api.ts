// One method per program command; every screen goes through this table.
import { backend } from './backend';
import type { Opdrachten } from './opdrachten';
import type {
  AppRegel, Beeld, BrowserRegel, CatalogusItem, Configuratie, SchildStand, ToestemmingStand,
} from '../typen';

/** The arguments of a command as the program's table names them: none, or the one object it reads. */
export type OpdrachtArgs<N extends keyof Opdrachten> = keyof Opdrachten[N] extends never ? [] : [Opdrachten[N]];

// The compiler holds every call to the program's table: its names, and the arguments each one reads.
const v = <N extends keyof Opdrachten>(naam: N, ...args: OpdrachtArgs<N>): Promise<unknown> => backend().vraag(naam, args[0]);

export const api = {
  beeld: () => v('beeld') as Promise<Beeld>,
  startRonde: () => v('start_ronde'),
  doof: () => v('doof'),
  haalBinnen: () => v('haal_binnen'),
  slaPauzeOver: () => v('sla_pauze_over'),
  legTerug: () => v('leg_terug'),
  startScroll: (minuten: number) => v('start_scroll', { minuten }),
  stopScroll: () => v('stop_scroll'),
  startSleutel: () => v('start_sleutel'),
  wijzigConfig: (config: Configuratie) => v('wijzig_config', { config }),
  vangnetAan: () => v('vangnet_aan'),
  vangnetUitAanvragen: () => v('vangnet_uit_aanvragen'),
  vangnetUitAnnuleren: () => v('vangnet_uit_annuleren'),
  schoneLei: () => v('schone_lei'),
  zetBereik: (bereik: 'altijd' | 'ronde') => v('zet_bereik', { bereik }),
  zetVoorkeur: (naam: string, waarde: boolean) => v('zet_voorkeur', { naam, waarde }),
  autostart: {
    staatAan: () => backend().autostart.staatAan(),
    zet: (aan: boolean) => backend().autostart.zet(aan),
  },
  siteCatalogus: () => v('site_catalogus') as Promise<CatalogusItem[]>,
  sitesErbij: (invoer: string[]) => v('sites_erbij', { invoer }) as Promise<string[]>,
  sitesWeg: (sites: string[]) => v('sites_weg', { sites }),
  appErbij: (id: string, naam: string) => v('app_erbij', { id, naam }),
  appWeg: (id: string) => v('app_weg', { id }),
  appsLijst: () => v('apps_lijst') as Promise<AppRegel[]>,
  appIcoon: (pad: string) => v('app_icoon', { pad }) as Promise<string | null>,
  browsers: () => v('browsers') as Promise<BrowserRegel[]>,
  toestemming: (id: string) => v('toestemming', { id }) as Promise<ToestemmingStand>,
  vraagToestemming: (id: string) => v('vraag_toestemming', { id }) as Promise<ToestemmingStand>,
  openToestemmingen: (id: string) => v('open_toestemmingen', { id }),
  schildStand: () => v('schild_stand') as Promise<SchildStand | null>,
  schildActie: (actie: string) => v('schild_actie', { actie }),
  toonSchildVoorbeeld: () => v('toon_schild_voorbeeld'),
  maakVuur: () => v('maak_vuur'),
  vraagCode: () => v('vraag_code'),
  annuleerCode: () => v('annuleer_code'),
  bekijkCode: (code: string) => v('bekijk_code', { code }) as Promise<{ naam: string; platform: string }>,
  keurCode: (code: string) => v('keur_code', { code }) as Promise<string>,
  hernoemApparaat: (naam: string) => v('hernoem_apparaat', { naam }),
  verwijderApparaat: (apparaat: string) => v('verwijder_apparaat', { apparaat }),
  verlaatVuur: () => v('verlaat_vuur'),
  wisVuur: () => v('wis_vuur'),
  syncNu: () => v('sync_nu'),
  venstertje: (actie: 'toon' | 'minimaliseer' | 'maximaliseer' | 'sluit') => v('venster', { actie }),
  zoekBijwerking: () => v('zoek_bijwerking'),
  werkBij: () => v('werk_bij'),
  stopApp: () => v('stop_app'),
  log: (regel: string) => v('log_regel', { regel }).catch(() => null),
  proef: (actie: 'rondAf' | 'bijnaKlaar' | 'tegoed') => v('proef', { actie }),
  get venster() {
    return backend().venster;
  },
  op: (naam: string, f: (payload: unknown) => void) => backend().luister(naam, f),
};
