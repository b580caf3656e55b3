// The linked view: how the sync stands, who is in the fire, letting a device
// in, and leaving or wiping the fire.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import {
  IconBroadcast, IconCircleCheck, IconCheck, IconEyeOff, IconLoader2, IconPencil, IconPlus, IconRefresh, IconWifiOff,
} from '@tabler/icons-react';
import { api } from '../../brug/api';
import { useBeeld, useMelding, useProbeer } from '../../brug/bron';
import { useNu } from '../../brug/klok';
import { geledenTekst } from '../../formats';
import { BevestigBlad } from '../../onderdelen/Blad';
import { Kaart } from '../../onderdelen/kaarten';
import { KleineKnop, TekstKnop } from '../../onderdelen/knoppen';
import { CodeBericht } from './CodeVakjes';
import { apparaatRijen, apparatenTekst, type ApparaatRij } from './lijst';
import { Toelaten, type CodeDelen } from './Ontkoppeld';
import { PlatformTeken } from './platform';
import type { SyncBeeld } from '../../typen';

/** How long the sync button's icon turns after a click. */
export const DRAAI_MS = 900;

export interface Stand {
  icoon: 'live' | 'bij' | 'offline' | 'bezig';
  titel: string;
  regel: string;
}

/** The status card's icon, title and line. */
export function syncStand(sync: SyncBeeld, alleen: boolean, nuMs: number): Stand {
  const l = alleen ? 'Nog alleen deze computer. Laat hieronder een apparaat toe.' : null;
  switch (sync.status) {
    case 'live':
      return { icoon: 'live', titel: alleen ? 'Je vuur brandt' : 'Alles loopt gelijk', regel: l ?? 'Wat je hier doet, zie je op je andere apparaten terug.' };
    case 'bij':
      return {
        icoon: 'bij',
        titel: sync.laatsteSync != null ? `Bijgewerkt ${geledenTekst(sync.laatsteSync, nuMs)}` : 'Bijgewerkt',
        regel: l ?? 'Zindra kijkt vanzelf of er iets nieuws is.',
      };
    case 'offline': {
      const w = sync.wachtend;
      const klaar = w === 1 ? ' Er staat 1 wijziging klaar.' : w > 1 ? ` Er staan ${w} wijzigingen klaar.` : '';
      return { icoon: 'offline', titel: 'Geen verbinding', regel: `Hier loopt alles gewoon door; je wijzigingen gaan mee zodra het weer kan.${klaar}` };
    }
    default:
      return { icoon: 'bezig', titel: 'Verbinden met je vuur', regel: 'Hier kun je gewoon doorwerken.' };
  }
}

const STAND_ICOON = { live: IconBroadcast, bij: IconCircleCheck, offline: IconWifiOff, bezig: IconLoader2 };

function StandKaart({ sync, alleen, nuMs }: { sync: SyncBeeld; alleen: boolean; nuMs: number }) {
  const probeer = useProbeer();
  const [draait, zetDraait] = useState(0);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const s = syncStand(sync, alleen, nuMs);
  const I = STAND_ICOON[s.icoon];
  const live = sync.status === 'live';
  const klik = () => {
    clearTimeout(timer.current);
    zetDraait((n) => n + 1);
    timer.current = setTimeout(() => zetDraait(0), DRAAI_MS);
    void probeer(api.syncNu());
  };
  return (
    <Kaart gloed={live ? 'goud' : undefined} className="ap-stand">
      <span className={`icoon-rond${s.icoon === 'offline' ? ' stil' : ''}`}>
        <I size={22} stroke={2} className={s.icoon === 'bezig' ? 'draai' : undefined} aria-hidden="true" />
      </span>
      <div className="midden" role="status">
        <h3 className="ap-stand-titel">{s.titel}</h3>
        <div className="onder">{s.regel}</div>
      </div>
      <KleineKnop kleur={live ? 'goud' : 'accent'} uit={sync.status === 'bezig'} op={klik}>
        <IconRefresh key={draait} size={16} stroke={2.2} className={draait ? 'draai-een' : undefined} aria-hidden="true" />
        Werk nu bij
      </KleineKnop>
    </Kaart>
  );
}

export const NAAM_MAX = 40;
const TELLER_VANAF = 30;

/** This computer's name: a button that opens a field; Enter or leaving saves, Escape cancels. */
function NaamEditor({ naam }: { naam: string }) {
  const probeer = useProbeer();
  const [tekst, zetTekst] = useState<string | null>(null);
  const knop = useRef<HTMLButtonElement>(null);
  const veld = useRef<HTMLInputElement>(null);
  const klaar = useRef(false);
  const terug = useRef(false);
  useLayoutEffect(() => {
    if (tekst === null) {
      if (terug.current) knop.current?.focus();
      terug.current = false;
    } else if (veld.current && document.activeElement !== veld.current) {
      veld.current.focus();
      veld.current.select();
    }
  }, [tekst]);
  const sluit = (bewaar: boolean, naarKnop: boolean) => {
    if (klaar.current || tekst === null) return;
    klaar.current = true;
    const nieuw = tekst.trim();
    if (bewaar && nieuw !== '' && nieuw !== naam) void probeer(api.hernoemApparaat(nieuw));
    terug.current = naarKnop;
    zetTekst(null);
  };
  if (tekst === null)
    return (
      <button
        ref={knop}
        type="button"
        className="ap-naam"
        title="Wijzig de naam"
        aria-label={`${naam}. Wijzig de naam van deze computer`}
        onClick={() => {
          klaar.current = false;
          zetTekst(naam);
        }}
      >
        {naam}
        <IconPencil size={14} stroke={2.2} aria-hidden="true" />
      </button>
    );
  return (
    <span className="ap-naam-veld">
      <input
        ref={veld}
        className="veld"
        value={tekst}
        maxLength={NAAM_MAX}
        aria-label="Naam van deze computer"
        onChange={(e) => zetTekst(e.target.value)}
        onBlur={() => sluit(true, false)}
        onKeyDown={(e) => {
          if (e.key !== 'Enter' && e.key !== 'Escape') return;
          e.preventDefault();
          e.stopPropagation();
          sluit(e.key === 'Enter', true);
        }}
      />
      {tekst.length >= TELLER_VANAF && (
        <span className="ap-teller cijfers">
          {tekst.length}/{NAAM_MAX}
        </span>
      )}
    </span>
  );
}

function Rij({ a, nuMs, haalWeg }: { a: ApparaatRij; nuMs: number; haalWeg: (a: ApparaatRij) => void }) {
  return (
    <li className="ap-rij">
      <PlatformTeken platform={a.platform} kleur={a.nuLive || a.ik ? 'goud' : 'stil'} />
      <div className="midden">
        <div className="titel">{a.ik ? <NaamEditor naam={a.naam} /> : a.naam}</div>
        <div className="onder">
          {a.ik && <span>Deze computer</span>}
          {a.nuLive ? (
            <span className="ap-live">
              <span className="stip" aria-hidden="true" />
              live
            </span>
          ) : (
            !a.ik && <span>gezien {geledenTekst(a.gezien, nuMs)}</span>
          )}
        </div>
      </div>
      {!a.ik && (
        <TekstKnop op={() => haalWeg(a)}>
          Haal <span className="voor-lezer">{a.naam} </span>eruit
        </TekstKnop>
      )}
    </li>
  );
}

type Vraag = { soort: 'weg'; apparaat: ApparaatRij } | { soort: 'verlaat' } | { soort: 'wis' };

export function Gekoppeld(code: CodeDelen) {
  const beeld = useBeeld();
  const probeer = useProbeer();
  const meld = useMelding();
  const nuMs = useNu(true, 15_000);
  const [weg, zetWeg] = useState<ReadonlySet<string>>(new Set());
  const [vraag, zetVraag] = useState<Vraag | null>(null);
  const sync = beeld.sync;

  // Forget removed devices once the view model no longer lists them.
  useEffect(() => {
    zetWeg((w) => {
      const nog = new Set([...w].filter((id) => sync.apparaten.some((a) => a.id === id)));
      return nog.size === w.size ? w : nog;
    });
  }, [sync.apparaten]);

  const rijen = apparaatRijen(sync, weg, { naam: beeld.voorkeuren.apparaatNaam, platform: beeld.app.platform }, nuMs);
  const alleen = rijen.length === 1;

  // The row goes at once; a refusal brings it back.
  const haalWeg = async (a: ApparaatRij) => {
    zetWeg((w) => new Set(w).add(a.id));
    if (await probeer(api.verwijderApparaat(a.id))) meld(`${a.naam} is uit je vuur gehaald.`, 'info');
    else
      zetWeg((w) => {
        const nog = new Set(w);
        nog.delete(a.id);
        return nog;
      });
  };
  /** A confirmed command that ends the fire here; its toast only after success. */
  const vuurWeg = async (opdracht: Promise<unknown>, tekst: string) => {
    if (await probeer(opdracht)) meld(tekst, 'info');
  };

  const blad =
    vraag === null
      ? null
      : vraag.soort === 'weg'
        ? {
            titel: 'Uit je vuur halen?',
            uitleg: `${vraag.apparaat.naam} loopt dan niet meer gelijk met je andere apparaten. Wat erop staat blijft daar staan, en later weer toelaten kan altijd.`,
            doe: 'Haal uit je vuur',
            laat: 'Laat staan',
            op: () => void haalWeg(vraag.apparaat),
          }
        : vraag.soort === 'verlaat'
          ? {
              titel: 'Dit vuur verlaten?',
              uitleg: 'Deze computer stapt eruit en loopt niet meer gelijk met je andere apparaten. Wat hier staat blijft staan.',
              doe: 'Verlaat dit vuur',
              laat: 'Blijf erin',
              op: () => void vuurWeg(api.verlaatVuur(), 'Deze computer heeft je vuur verlaten. Wat hier staat blijft staan.'),
            }
          : {
              titel: 'Het hele vuur wissen?',
              uitleg: 'Dit geldt voor al je apparaten. Iedereen houdt zijn eigen kopie, maar ze lopen niet meer gelijk.',
              doe: 'Wis het hele vuur',
              laat: 'Laat het branden',
              op: () => void vuurWeg(api.wisVuur(), 'Je vuur is gewist. Wat hier staat blijft staan.'),
            };

  return (
    <div className="kolom ap-kolom kom-in">
      <StandKaart sync={sync} alleen={alleen} nuMs={nuMs} />
      <Kaart className="ap-lijst-kaart">
        <div className="ap-lijst-kop">
          <h3>In je vuur</h3>
          <span className="chip grijs">{apparatenTekst(rijen.length)}</span>
        </div>
        <ul className="ap-lijst">
          {rijen.map((a) => (
            <Rij key={a.id} a={a} nuMs={nuMs} haalWeg={(x) => zetVraag({ soort: 'weg', apparaat: x })} />
          ))}
        </ul>
      </Kaart>
      <Kaart className="ap-toelaat-kaart">
        <div className="ap-toelaat-kop">
          <span className="icoon-rond">
            <IconPlus size={22} stroke={2} aria-hidden="true" />
          </span>
          <div className="midden">
            <h3>Laat een apparaat toe</h3>
            <p>
              Open Zindra op het nieuwe apparaat, ga naar <b>Apparaten</b> en kies <b>Sluit aan bij je vuur</b> (op een iPhone:{' '}
              <b>Dit toestel toevoegen aan een bestaand vuur</b>). Typ de code die daar verschijnt hier over.
            </p>
          </div>
        </div>
        <Toelaten {...code} zonderKop />
        <CodeBericht invoer={code.invoer} id={code.berichtId} naarVeld={() => code.veld.current?.focus()} />
      </Kaart>
      <Kaart className="ap-delen">
        <div>
          <h3>Wat je apparaten delen</h3>
          <ul>
            {['De ronde die loopt', 'Je scroll-tegoed', 'Je rondes en je reeks', 'Je instellingen', 'De slot-lijst van je computer'].map((t) => (
              <li key={t}>
                <IconCheck size={16} stroke={2.4} className="groen" aria-hidden="true" />
                {t}
              </li>
            ))}
          </ul>
        </div>
        <div>
          <h3>Wat blijft waar het is</h3>
          <ul>
            {['Wat je bezoekt', 'Je apps op je telefoon', 'Geen account, geen e-mail.'].map((t) => (
              <li key={t}>
                <IconEyeOff size={16} stroke={2.2} aria-hidden="true" />
                {t}
              </li>
            ))}
          </ul>
        </div>
      </Kaart>
      <div className="ap-voet-knoppen">
        <TekstKnop op={() => zetVraag({ soort: 'verlaat' })}>Verlaat dit vuur</TekstKnop>
        <TekstKnop kleur="rood" op={() => zetVraag({ soort: 'wis' })}>
          Wis het hele vuur
        </TekstKnop>
      </div>
      {blad && <BevestigBlad {...blad} sluit={() => zetVraag(null)} />}
    </div>
  );
}
