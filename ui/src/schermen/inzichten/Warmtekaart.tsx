// The heat map of the last weeks: one column per week, Monday to Sunday.
import { useMemo, useState, type CSSProperties, type KeyboardEvent } from 'react';
import { telTekst } from '../../formats';
import { datumTekst, dagenTekst, langeDatum, somOver, warmte, warmteMaat, type Dagboek } from './dagboek';
import { useBreedte, ZweefInhoud } from './Zweef';

const RIJLABELS = ['M', '', 'W', '', 'V', '', 'Z'];
const LABEL_BREED = 22;

export function Warmtekaart({ boek, doel, verdienen }: { boek: Dagboek; doel: number; verdienen: boolean }) {
  const [ref, breedte] = useBreedte<HTMLDivElement>();
  const maat = breedte ? warmteMaat(breedte) : null;
  const K = maat?.K ?? null;
  const kaart = useMemo(() => (K !== null ? warmte(boek, K, doel) : null), [boek, doel, K]);
  const [gekozen, zetGekozen] = useState<number | null>(null);
  const { T, F } = boek;

  const klem = (n: number) => {
    if (!kaart) return n;
    return n > T ? T : Math.max(kaart.begin, n);
  };
  const toets = (e: KeyboardEvent) => {
    if (!kaart) return;
    const huidig = gekozen ?? T;
    const stap: Record<string, number> = { ArrowLeft: -7, ArrowRight: 7, ArrowUp: -1, ArrowDown: 1 };
    let nieuw: number | null = null;
    if (e.key in stap) nieuw = klem(huidig + stap[e.key]);
    else if (e.key === 'Home') nieuw = kaart.begin;
    else if (e.key === 'End') nieuw = T;
    if (nieuw === null) return;
    e.preventDefault();
    zetGekozen(nieuw);
  };

  const P = maat?.P ?? 15;
  const cel = gekozen !== null && kaart ? kaart.cellen.find((c) => c.n === gekozen) : undefined;
  let zweefStijl: CSSProperties | undefined;
  let hang = '';
  if (cel && breedte) {
    const x = LABEL_BREED + cel.kolom * P + (P - 4) / 2;
    const y = 18 + cel.rij * P;
    zweefStijl = { left: x, top: y };
    hang = x < 130 ? ' rechts' : breedte - x < 130 ? ' links' : '';
  }
  const Fbinnen = kaart && F !== null && F >= kaart.begin;

  return (
    <>
      <div className="inz-warmte-kop">
        <h3>{maat ? `Laatste ${maat.K} weken` : 'Laatste weken'}</h3>
      </div>
      <div ref={ref} className="inz-warmte-vlak" style={{ '--cel': `${P}px` } as CSSProperties}>
        {kaart && maat && (
          <div
            className="inz-warmte-rooster"
            tabIndex={0}
            role="group"
            aria-label={`Kalender van de laatste ${maat.K} weken: op ${telTekst(kaart.gefocust, 'dag', 'dagen')} gefocust. Met de pijltjestoetsen loop je de dagen langs.`}
            onFocus={(e) => {
              if (e.currentTarget.matches(':focus-visible')) zetGekozen(T);
            }}
            onBlur={() => zetGekozen(null)}
            onKeyDown={toets}
            onPointerLeave={() => zetGekozen(null)}
          >
            <div className="maanden" aria-hidden="true">
              {kaart.maanden.map((m, k) => (
                <span key={k} style={{ left: LABEL_BREED + k * P }}>
                  {m}
                </span>
              ))}
            </div>
            <div className="rijlabels" aria-hidden="true">
              {RIJLABELS.map((l, i) => (
                <span key={i}>{l}</span>
              ))}
            </div>
            <div className="cellen" style={{ gridTemplateColumns: `repeat(${maat.K}, ${P - 4}px)` }} aria-hidden="true">
              {kaart.cellen.map((c) => (
                <span
                  key={c.n}
                  className={[
                    'cel',
                    `n${c.niveau}`,
                    c.toekomst && 'toekomst',
                    c.buiten && 'buiten',
                    c.vast && c.rij > 0 && 'vast',
                    c.door && 'door',
                    c.n === T && 'vandaag',
                    c.n === gekozen && 'gekozen',
                  ]
                    .filter(Boolean)
                    .join(' ')}
                  style={{ gridColumn: c.kolom + 1, gridRow: c.rij + 1 }}
                  onPointerEnter={c.toekomst ? undefined : () => zetGekozen(c.n)}
                />
              ))}
            </div>
            {cel && (
              <div className={`inz-zweef boven${hang}`} style={zweefStijl}>
                <ZweefInhoud
                  titel={langeDatum(cel.n, T)}
                  som={somOver(boek, cel.n, cel.n, doel)}
                  vandaag={cel.n === T}
                  gehaald={cel.niveau >= 3}
                  gemiddeld={false}
                  verdienen={verdienen}
                />
              </div>
            )}
          </div>
        )}
      </div>
      <div className="inz-legenda">
        <span>minder</span>
        {[0, 1, 2, 3, 4].map((n) => (
          <span key={n} className={`cel n${n}`} aria-hidden="true" />
        ))}
        <span>meer</span>
        {kaart && (
          <span className="gefocust">
            {dagenTekst(kaart.gefocust)} gefocust{Fbinnen ? ` sinds ${datumTekst(F!, T)}` : ''}
          </span>
        )}
      </div>
    </>
  );
}
