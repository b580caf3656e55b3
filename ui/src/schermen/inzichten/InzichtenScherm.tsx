// The insights screen: the user's record, computed in the page from the per-day statistics.
import { useMemo, useRef, useState, type ReactNode } from 'react';
import {
  IconClock, IconEqual, IconFlame, IconMedal, IconTrendingDown, IconTrendingUp, IconTrophy, type Icon,
} from '@tabler/icons-react';
import { api } from '../../brug/api';
import { useBeeld, useProbeer } from '../../brug/bron';
import { nu } from '../../brug/klok';
import { duurTekst } from '../../formats';
import { Kaart } from '../../onderdelen/kaarten';
import { PilKeuze, Stapper } from '../../onderdelen/keuzes';
import { GroteKnop } from '../../onderdelen/knoppen';
import { WeekStrip } from '../../onderdelen/WeekStrip';
import { Ringtekening } from '../../tekening/Ringtekening';
import { Vlamtekening } from '../../tekening/Vlamtekening';
import type { Beeld, DagStats } from '../../typen';
import { useNavigatie } from '../../vensters/schermen';
import {
  dagenTekst, dagNummer, datumTekst, groteMinuten, maakDagboek, periode, periodeLabel, PERIODES, rondesTekst, trend,
  type Dagboek, type Periode,
} from './dagboek';
import { Grafiek } from './Grafiek';
import { Warmtekaart } from './Warmtekaart';
import '../../stijl/inzichten.css';

// The chosen period stays for the life of the page, also across visits to other screens.
let gekozenPeriode: Periode = 7;

/** The day book, made anew only when the statistics or today's key change. */
function useDagboek(stats: Record<string, DagStats>, dagSleutel: string): Dagboek {
  const cache = useRef<{ sleutel: string; boek: Dagboek } | null>(null);
  const sleutel = `${dagSleutel}|${JSON.stringify(stats)}`;
  if (cache.current?.sleutel !== sleutel) cache.current = { sleutel, boek: maakDagboek(stats, dagSleutel, nu()) };
  return cache.current.boek;
}

function Leeg({ beeld }: { beeld: Beeld }) {
  const ga = useNavigatie();
  return (
    <div className="pagina rol inzichten">
      <div className="kolom inz-leeg kom-in">
        <Vlamtekening fase="atHearth" hoogte={96} schaal={0.9} />
        <h2 className="titel">Nog geen rondes</h2>
        <p className="inleiding">
          Je eerste gehaalde ronde zet meteen je eerste record neer. Daarna zie je hier je focus per dag, je reeksen en je beste dag.
        </p>
        <GroteKnop titel="Naar de vlam" icoon={IconFlame} op={() => ga('vlam')} focus />
        <WeekStrip dagen={beeld.week} doel={beeld.staat.config.dailyGoal} />
      </div>
    </div>
  );
}

function Tegel({ icoon: I, titel, waarde, eenheid, goud = false }: { icoon: Icon; titel: string; waarde: ReactNode; eenheid?: string; goud?: boolean }) {
  return (
    <Kaart className="inz-tegel">
      <I size={18} stroke={2} className={goud ? 'goud' : undefined} aria-hidden="true" />
      <div className="waarde cijfers">
        {waarde}
        {eenheid && <span className="eenheid"> {eenheid}</span>}
      </div>
      <div className="label">{titel}</div>
    </Kaart>
  );
}

function Vandaag({ beeld }: { beeld: Beeld }) {
  const probeer = useProbeer();
  const config = beeld.staat.config;
  const G = Math.max(1, config.dailyGoal);
  const v = beeld.vandaag;
  const rest = G - v.rounds;
  return (
    <Kaart className="inz-vandaag">
      <div className="inz-vandaag-boven">
        <Ringtekening zijde={62} lijn={7} tikjes={false} kop={false} voortgang={Math.min(1, v.rounds / G)}>
          <span className="cijfers">{v.rounds}</span>
        </Ringtekening>
        <div className="midden">
          <h3>Vandaag</h3>
          <div className="onder">
            {rest <= 0 ? (
              <span className="goud">
                Dagdoel gehaald <IconFlame size={14} stroke={2.2} aria-hidden="true" />
              </span>
            ) : (
              `Nog ${rondesTekst(rest)} tot je dagdoel`
            )}
          </div>
        </div>
        <div className="inz-doel">
          <span className="kopje">Dagdoel</span>
          <Stapper
            label="Dagdoel"
            waarde={config.dailyGoal}
            min={1}
            max={Math.max(12, config.dailyGoal)}
            toon={rondesTekst}
            op={(w) => void probeer(api.wijzigConfig({ ...config, dailyGoal: w }))}
          />
        </div>
      </div>
      <div className="scheiding" />
      <div className="inz-vandaag-tegels">
        <Mini titel="Focus" waarde={duurTekst(v.focusMinutes)} />
        {beeld.verdientTegoed ? (
          <>
            <Mini titel="Verdiend" waarde={duurTekst(v.earnedMinutes)} klasse="goud" />
            <Mini titel="Gescrold" waarde={duurTekst(v.spentMinutes)} />
          </>
        ) : (
          v.sleutels > 0 && <Mini titel={v.sleutels === 1 ? 'Sleutel' : 'Sleutels'} waarde={String(v.sleutels)} />
        )}
        <Mini titel="Gedoofd" waarde={String(v.aborted)} klasse={v.aborted > 0 ? 'rood' : undefined} />
      </div>
    </Kaart>
  );
}

function Mini({ titel, waarde, klasse }: { titel: string; waarde: string; klasse?: string }) {
  return (
    <div className="inz-mini">
      <div className={`waarde cijfers${klasse ? ` ${klasse}` : ''}`}>{waarde}</div>
      <div className="label">{titel}</div>
    </div>
  );
}

function BesteDag({ beeld, T }: { beeld: Beeld; T: number }) {
  const b = beeld.besteDag;
  if (!b)
    return (
      <Kaart className="inz-tegel inz-beste">
        <IconFlame size={18} stroke={2} aria-hidden="true" />
        <div className="titel">Nog geen records</div>
        <div className="label">Je eerste gehaalde ronde zet meteen je eerste record neer.</div>
      </Kaart>
    );
  const n = dagNummer(b.dag);
  return (
    <Kaart gloed="goud" className="inz-tegel inz-beste">
      <IconTrophy size={18} stroke={2} className="goud" aria-hidden="true" />
      <div className="titel">Beste dag ooit</div>
      <div className="label">
        {rondesTekst(b.rondes)} · {duurTekst(b.focusMinuten)} focus
      </div>
      <div className="label">{n === null ? b.dag : datumTekst(n, T)}</div>
    </Kaart>
  );
}

const TREND_ICOON = { op: IconTrendingUp, neer: IconTrendingDown, gelijk: IconEqual };

function Balk({ titel, waarde, deel, klasse }: { titel: string; waarde: string; deel: number; klasse?: string }) {
  return (
    <div className={`inz-balk${klasse ? ` ${klasse}` : ''}`}>
      <div className="inz-balk-kop">
        <span>{titel}</span>
        <span className="cijfers">{waarde}</span>
      </div>
      <div className="spoor">
        <div className="vulling" style={{ width: `${Math.round(deel * 100)}%` }} />
      </div>
    </div>
  );
}

function PeriodeKaart({ beeld, boek }: { beeld: Beeld; boek: Dagboek }) {
  const [keuze, zetKeuze] = useState<Periode>(gekozenPeriode);
  const config = beeld.staat.config;
  const G = Math.max(1, config.dailyGoal);
  const p = useMemo(() => periode(boek, keuze, G), [boek, keuze, G]);
  const t = trend(p, keuze);
  const s = p.som;
  const TI = t ? TREND_ICOON[t.richting] : null;
  const rondesMax = Math.max(1, s.rondes, s.gedoofd);
  const tegoedMax = Math.max(1, s.verdiend, s.gescrold);
  const beschrijving = `Staafdiagram met focus per dag ${keuze === 'alles' ? 'sinds je eerste ronde' : `over de laatste ${periodeLabel(keuze)}`}`;
  return (
    <Kaart className="inz-periode">
      <div className="inz-periode-kop">
        <div>
          <h3>Focus per dag</h3>
          {p.korrel !== 'dag' && <div className="onder">gemiddeld per {p.korrel}</div>}
        </div>
        <PilKeuze
          naam="Periode"
          opties={PERIODES}
          waarde={keuze}
          label={periodeLabel}
          op={(k) => {
            gekozenPeriode = k;
            zetKeuze(k);
          }}
        />
      </div>
      <div className="inz-periode-lijf">
        <Grafiek p={p} T={boek.T} doel={G} focusMinuten={config.focusMinutes} verdienen={beeld.verdientTegoed} beschrijving={beschrijving} />
        <div className="inz-som">
          <div className="inz-som-rij">
            <Mini titel="Rondes" waarde={String(s.rondes)} />
            <Mini titel="Focus" waarde={groteMinuten(s.focus)} />
          </div>
          <div className="inz-som-rij">
            <Mini titel="Gemiddeld per dag" waarde={duurTekst(Math.round(s.focus / Math.max(1, s.dagen)))} />
            <Mini titel="Dagdoel gehaald" waarde={dagenTekst(s.doelDagen)} klasse={s.doelDagen > 0 ? 'goud' : undefined} />
          </div>
          {t && TI && (
            <div className={`inz-trend ${t.richting}`}>
              <TI size={16} stroke={2.2} aria-hidden="true" />
              {t.tekst}
            </div>
          )}
          <div className="inz-balken">
            <Balk titel="Gehaald" waarde={String(s.rondes)} deel={s.rondes / rondesMax} />
            <Balk titel="Gedoofd" waarde={String(s.gedoofd)} deel={s.gedoofd / rondesMax} klasse="rood" />
            {beeld.verdientTegoed && (
              <>
                <Balk titel="Verdiend" waarde={duurTekst(s.verdiend)} deel={s.verdiend / tegoedMax} klasse="goud" />
                <Balk titel="Gescrold" waarde={duurTekst(s.gescrold)} deel={s.gescrold / tegoedMax} />
              </>
            )}
          </div>
          {beeld.verdientTegoed ? (
            <div className="inz-regel">Nu in je tegoed {duurTekst(beeld.tegoedMinuten)}</div>
          ) : (
            s.sleutels > 0 && <div className="inz-regel">Sleutels gehaald {s.sleutels}</div>
          )}
        </div>
      </div>
    </Kaart>
  );
}

export function InzichtenScherm() {
  const beeld = useBeeld();
  const boek = useDagboek(beeld.staat.stats, beeld.dagSleutel);
  if (beeld.staat.totalRounds === 0 && beeld.besteDag === null) return <Leeg beeld={beeld} />;
  const totaal = beeld.staat.totalRounds;
  return (
    <div className="pagina rol inzichten">
      <div className="kolom inz-kolom kom-in">
        <div className="inz-top">
          <div className="inz-kop">
            <div className="inz-totaal cijfers">{totaal}</div>
            <div className="onder">{totaal === 1 ? 'ronde gehaald in totaal' : 'rondes gehaald in totaal'}</div>
          </div>
          <Vandaag beeld={beeld} />
        </div>
        <div className="inz-tegels">
          <Tegel icoon={IconClock} titel="Focus ooit" waarde={groteMinuten(beeld.totaalFocusMinuten)} />
          <Tegel icoon={IconFlame} titel="Dagreeks" waarde={beeld.dagReeks} eenheid={beeld.dagReeks === 1 ? 'dag' : 'dagen'} goud />
          <Tegel icoon={IconMedal} titel="Langste reeks" waarde={beeld.langsteDagReeks} eenheid={beeld.langsteDagReeks === 1 ? 'dag' : 'dagen'} />
          <Tegel icoon={IconFlame} titel="Rondes op rij" waarde={beeld.staat.streak} />
          <BesteDag beeld={beeld} T={boek.T} />
        </div>
        <PeriodeKaart beeld={beeld} boek={boek} />
        <Kaart className="inz-warmte">
          <Warmtekaart boek={boek} doel={Math.max(1, beeld.staat.config.dailyGoal)} verdienen={beeld.verdientTegoed} />
        </Kaart>
      </div>
    </div>
  );
}

