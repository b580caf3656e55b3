// One method per program command; every screen goes through this table.
import { backend } from './backend';
import type {
  AppRegel, Beeld, BrowserRegel, CatalogusItem, Configuratie, SchildStand, ToestemmingStand,
} from '../typen';

const v = <T = null>(naam: string, args?: Record<string, unknown>) => backend().vraag(naam, args) as Promise<T>;

export const api = {
  beeld: () => v<Beeld>('beeld'),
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
  siteCatalogus: () => v<CatalogusItem[]>('site_catalogus'),
  sitesErbij: (invoer: string[]) => v<string[]>('sites_erbij', { invoer }),
  sitesWeg: (sites: string[]) => v('sites_weg', { sites }),
  appErbij: (id: string, naam: string) => v('app_erbij', { id, naam }),
  appWeg: (id: string) => v('app_weg', { id }),
  appsLijst: () => v<AppRegel[]>('apps_lijst'),
  appIcoon: (pad: string) => v<string | null>('app_icoon', { pad }),
  browsers: () => v<BrowserRegel[]>('browsers'),
  toestemming: (id: string) => v<ToestemmingStand>('toestemming', { id }),
  vraagToestemming: (id: string) => v<ToestemmingStand>('vraag_toestemming', { id }),
  openToestemmingen: (id: string) => v('open_toestemmingen', { id }),
  schildStand: () => v<SchildStand | null>('schild_stand'),
  schildActie: (actie: string) => v('schild_actie', { actie }),
  toonSchildVoorbeeld: () => v('toon_schild_voorbeeld'),
  maakVuur: () => v('maak_vuur'),
  vraagCode: () => v('vraag_code'),
  annuleerCode: () => v('annuleer_code'),
  bekijkCode: (code: string) => v<{ naam: string; platform: string }>('bekijk_code', { code }),
  keurCode: (code: string) => v<string>('keur_code', { code }),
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
