// Written by the C++ test OpdrachtenInterface from the program's command table; do not edit.
// After a change to that table, the test says how to refresh this file.
import type { Configuratie } from '../typen';

/** Every command the program answers, with the arguments it reads. */
export interface Opdrachten {
  annuleer_code: {};
  app_erbij: { id: string; naam: string };
  app_icoon: { pad: string };
  app_weg: { id: string };
  apps_lijst: {};
  autostart_staat: {};
  beeld: {};
  bekijk_code: { code: string };
  browsers: {};
  doof: {};
  haal_binnen: {};
  hernoem_apparaat: { naam: string };
  keur_code: { code: string };
  leg_terug: {};
  log_regel: { regel: string };
  maak_vuur: {};
  open_toestemmingen: { id: string };
  proef: { actie: string };
  schild_actie: { actie: string };
  schild_stand: {};
  schone_lei: {};
  site_catalogus: {};
  sites_erbij: { invoer: string[] };
  sites_weg: { sites: string[] };
  sla_pauze_over: {};
  start_ronde: {};
  start_scroll: { minuten: number };
  start_sleutel: {};
  stop_app: {};
  stop_scroll: {};
  sync_nu: {};
  toestemming: { id: string };
  toon_schild_voorbeeld: {};
  vangnet_aan: {};
  vangnet_uit_aanvragen: {};
  vangnet_uit_annuleren: {};
  venster: { actie: string };
  verlaat_vuur: {};
  verwijder_apparaat: { apparaat: string };
  vraag_code: {};
  vraag_toestemming: { id: string };
  werk_bij: {};
  wijzig_config: { config: Configuratie };
  wis_vuur: {};
  zet_autostart: { aan: boolean };
  zet_bereik: { bereik: 'altijd' | 'ronde' };
  zet_voorkeur: { naam: string; waarde: boolean };
  zoek_bijwerking: {};
}
