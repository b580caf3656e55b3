// The shapes the program sends: the view model, events and command results.

export type Fase = 'atHearth' | 'carried' | 'burning' | 'awaitingHearth';
export type Uitweg = 'sommen' | 'streng' | 'kluis';
export type SlotModus = 'verdienen' | 'schema';
export type Stijl = 'info' | 'succes' | 'waarschuwing';
export type VensterLabel = 'hoofd' | 'mini' | 'schild';

export interface Tijdvak {
  id: string;
  dagen: number[];
  startMinuut: number;
  eindMinuut: number;
}

export interface Configuratie {
  focusMinutes: number;
  shortBreakMinutes: number;
  longBreakMinutes: number;
  earnMinutes: number;
  dailyGoal: number;
  strictChips: boolean;
  slotModus: SlotModus;
  tijdvakken: Tijdvak[];
  uitweg: Uitweg;
  sleutelMinuten: number;
  vangnet: boolean;
}

export interface DagStats {
  rounds: number;
  aborted: number;
  focusMinutes: number;
  earnedMinutes: number;
  spentMinutes: number;
  sleutels: number;
}

export interface Staat {
  phase: Fase;
  roundStartedAt: number | null;
  roundEndsAt: number | null;
  pauseEndsAt: number | null;
  scrollEndsAt: number | null;
  streak: number;
  totalRounds: number;
  stats: Record<string, DagStats>;
  knownRoles: string[];
  volgendeSleutelVanaf: number | null;
  vangnetUitVanaf: number | null;
  config: Configuratie;
}

export type SlotReden =
  | { soort: 'altijd' }
  | { soort: 'ronde'; tot: number | null }
  | { soort: 'gesloten'; open: number | null };

export type SleutelBlokkade =
  | { soort: 'kluis' }
  | { soort: 'vlamBrandt' }
  | { soort: 'wachten'; tot: number }
  | { soort: 'nietNodig' };

export interface SlotBeeld {
  reden: SlotReden | null;
  hier: SlotReden | null;
  kluisDicht: boolean;
  sleutelBlokkade: SleutelBlokkade | null;
  sommenVoorSleutel: number;
  lopendTijdvakEinde: number | null;
  volgendTijdvakStart: number | null;
  vangnetActief: boolean;
}

export interface WeekDag {
  dag: string;
  letter: string;
  rondes: number;
  focusMinuten: number;
  vandaag: boolean;
}

export interface AppRef {
  id: string;
  naam: string;
}

export type BijwerkStand = 'onbekend' | 'zoekt' | 'bij' | 'beschikbaar' | 'ophalen' | 'klaar' | 'installeren';

export interface Bijwerken {
  kan: boolean;
  zelf: boolean;
  pagina: string;
  stand: BijwerkStand;
  versie: string | null;
  nieuw: string;
  procent: number | null;
  fout: string | null;
  gekeken: number | null;
  vast: string | null;
}

export interface Voorkeuren {
  bereik: 'altijd' | 'ronde';
  apparaatNaam: string;
  ingewerkt: boolean;
  tijdInMenubalk: boolean;
  zwevendeVlam: boolean;
  meldingen: boolean;
  sneltoets: boolean;
}

export interface Apparaat {
  id: string;
  naam: string;
  platform: string;
  gezien: number;
  live: boolean;
  ik: boolean;
}

export type SyncStatus = 'uit' | 'bezig' | 'offline' | 'live' | 'bij';

export interface SyncBeeld {
  gekoppeld: boolean;
  status: SyncStatus;
  apparaten: Apparaat[];
  laatsteSync: number | null;
  wachtend: number;
  verzoek: { code: string; verloopt: number } | null;
}

export interface Beeld {
  staat: Staat;
  statusRegel: string;
  vlamSchaal: number;
  vandaag: DagStats;
  dagSleutel: string;
  dagReeks: number;
  langsteDagReeks: number;
  besteDag: { dag: string; rondes: number; focusMinuten: number } | null;
  totaalFocusMinuten: number;
  scrollActief: boolean;
  pauzeActief: boolean;
  tegoedMinuten: number;
  verdientTegoed: boolean;
  chipsInGebruik: boolean;
  handmatig: boolean;
  slot: SlotBeeld;
  week: WeekDag[];
  bureaublad: { sites: string[]; appsMacos: AppRef[]; appsWindows: AppRef[]; appsLinux: AppRef[] };
  apps: AppRef[];
  toestemmingNodig: string[];
  meestartenVast: string | null;
  bijwerken: Bijwerken;
  voorkeuren: Voorkeuren;
  sync: SyncBeeld;
  app: {
    versie: string;
    /** "macos", "windows" or "linux". */
    platform: string;
    vanSchijfkopie: boolean;
    klokVerschil: number;
    proef: boolean;
    /** What this session cannot enforce of the lock, in one plain line; null when it can do everything. */
    beperking: string | null;
    /** False when the desktop has no tray for the program's item. */
    systeemvak: boolean;
    /** False when the tray shows only the flame (an XEmbed tray): the time then stands in its tooltip and menu. */
    vakTijd: boolean;
  };
}

export interface Bericht {
  tekst: string;
  stijl: Stijl;
}

export interface Viering {
  rondesVandaag: number;
  doel: number;
  verdiendeMinuten: number;
  doelGehaald: boolean;
  langePauze: boolean;
}

export interface Open {
  scherm: string;
  actie: string | null;
}

export interface CatalogusItem {
  naam: string;
  domeinen: string[];
  groep: 'sociaal' | 'video' | 'nieuws' | 'winkelen' | 'spel';
}

export interface AppRegel {
  id: string;
  naam: string;
  pad: string;
  voorgesteld: boolean;
}

export type ToestemmingStand = 'gegeven' | 'geweigerd' | 'nogNietGevraagd' | 'nietActief' | 'nietNodig';

export interface BrowserRegel {
  id: string;
  naam: string;
  soort: 'chromium' | 'safari' | 'firefox';
  ondersteund: boolean;
  actief: boolean;
  toestemming: ToestemmingStand;
  plek: 'automatisering' | 'toegankelijkheid' | null;
}

export interface SchildTekst {
  titel: string;
  ondertitel: string;
  primair: string;
  actie: { soort: string; label: string } | null;
  open: boolean;
}

export interface SchildStand {
  doelwit: string;
  soort: 'slot' | 'vangnet';
  tekst: SchildTekst;
  voorbeeld: boolean;
  brandt: boolean;
  rondeStart: number | null;
  rondeEinde: number | null;
  vlamSchaal: number;
  klokVerschil: number;
  /** What this session cannot enforce of the lock; absent from an older program. */
  beperking?: string | null;
}
