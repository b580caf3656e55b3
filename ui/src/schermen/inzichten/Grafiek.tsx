// The bar chart of focus minutes over the chosen period.
import { useState, type CSSProperties, type KeyboardEvent } from 'react';
import { duurTekst } from '../../formats';
import { plaatsLabels, schaal, staafBreedte, type PeriodeBeeld } from './dagboek';
import { useBreedte, ZweefInhoud } from './Zweef';

const HOOG = 236;
const LINKS = 50;
const RECHTS = 40;
const BOVEN = 16;
const ONDER = 28;

/** A bar from the base up to `top`, its top corners rounded. */
export function staafPad(x: number, w: number, basis: number, top: number): string {
  const h = basis - top;
  const r = Math.min(5, w / 2, h / 2);
  return `M${x},${basis}V${top + r}Q${x},${top} ${x + r},${top}H${x + w - r}Q${x + w},${top} ${x + w},${top + r}V${basis}Z`;
}

interface Props {
  p: PeriodeBeeld;
  T: number;
  doel: number;
  focusMinuten: number;
  verdienen: boolean;
  beschrijving: string;
}

export function Grafiek({ p, T, doel, focusMinuten, verdienen, beschrijving }: Props) {
  const [ref, breedte] = useBreedte<HTMLDivElement>();
  const [gekozen, zetGekozen] = useState<number | null>(null);
  const N = p.staven.length;
  const W = Math.max(1, (breedte ?? 0) - LINKS - RECHTS);
  const H = HOOG - BOVEN - ONDER;
  const g = W / Math.max(1, N);
  const bw = staafBreedte(W, N);
  const doelMinuten = doel * focusMinuten;
  const { stap, top } = schaal(Math.max(0, ...p.staven.map((s) => s.waarde)), doelMinuten);
  const y = (v: number) => BOVEN + H - (Math.min(v, top) / top) * H;
  const basis = BOVEN + H;
  const midden = (i: number) => LINKS + (i + 0.5) * g;
  const geplaatst = plaatsLabels(p.staven.map((s) => s.label), midden);
  const leeg = p.staven.every((s) => s.waarde === 0);
  const stapDuur = Math.min(26, 320 / Math.max(1, N));
  const vandaag = p.staven.findIndex((s) => s.van <= T && T <= s.tot);

  const klem = (i: number) => Math.max(0, Math.min(N - 1, i));
  const toets = (e: KeyboardEvent) => {
    const nieuw =
      e.key === 'ArrowLeft' ? klem((gekozen ?? N) - 1) : e.key === 'ArrowRight' ? klem((gekozen ?? -1) + 1) : e.key === 'Home' ? 0 : e.key === 'End' ? N - 1 : null;
    if (nieuw === null) return;
    e.preventDefault();
    zetGekozen(nieuw);
  };

  const lijnen: number[] = [];
  for (let v = stap; v <= top; v += stap) lijnen.push(v);

  const zweef = gekozen !== null && breedte ? p.staven[gekozen] : null;
  let zweefStijl: CSSProperties | undefined;
  if (zweef && breedte) {
    const x = midden(gekozen!);
    zweefStijl =
      x < LINKS + W / 2
        ? { top: 16, left: Math.min(x + bw / 2 + 8, breedte - 190) }
        : { top: 16, right: Math.min(breedte - (x - bw / 2 - 8), breedte - 190) };
  }

  return (
    <div
      ref={ref}
      className="inz-grafiek"
      tabIndex={0}
      role="group"
      aria-label={`${beschrijving}. Met de pijltjestoetsen loop je de staven langs.`}
      onFocus={(e) => {
        if (e.currentTarget.matches(':focus-visible')) zetGekozen(N - 1);
      }}
      onBlur={() => zetGekozen(null)}
      onKeyDown={toets}
      onPointerMove={(e) => {
        const x = e.clientX - e.currentTarget.getBoundingClientRect().left - LINKS;
        zetGekozen(x < 0 || x > W ? null : klem(Math.floor(x / g)));
      }}
      onPointerLeave={() => zetGekozen(null)}
    >
      {breedte && (
        <svg width={breedte} height={HOOG} aria-hidden="true">
          <defs>
            <linearGradient id="inz-fel" x1="0" y1="0" x2="0" y2="1">
              <stop offset="0" stopColor="var(--goud)" />
              <stop offset="1" stopColor="var(--accent)" />
            </linearGradient>
            <linearGradient id="inz-mat" x1="0" y1="0" x2="0" y2="1">
              <stop offset="0" stopColor="var(--accent)" stopOpacity="0.75" />
              <stop offset="1" stopColor="var(--accent-diep)" stopOpacity="0.45" />
            </linearGradient>
          </defs>
          {lijnen.map((v) => (
            <g key={v} className="raster">
              <line x1={LINKS} x2={LINKS + W} y1={y(v)} y2={y(v)} />
              <text x={41} y={y(v) + 4} textAnchor="end">
                {duurTekst(v)}
              </text>
            </g>
          ))}
          <line className="basis" x1={LINKS} x2={LINKS + W} y1={basis} y2={basis} />
          {vandaag >= 0 && <rect className="baan vandaag" x={LINKS + vandaag * g} width={g} y={BOVEN} height={H} />}
          {gekozen !== null && <rect className="baan gekozen" x={LINKS + gekozen * g} width={g} y={BOVEN} height={H} />}
          {p.staven.map((s, i) => {
            const x = midden(i) - bw / 2;
            if (s.waarde <= 0)
              return g >= 7 ? <rect key={s.van} className="stomp" x={x} width={bw} y={basis - 2} height={2} /> : null;
            const t = Math.min(y(s.waarde), basis - 3);
            return (
              <g key={s.van}>
                <path
                  className={`staaf${i === gekozen ? ' gekozen' : ''}`}
                  d={staafPad(x, bw, basis, t)}
                  fill={s.gehaald ? 'url(#inz-fel)' : 'url(#inz-mat)'}
                  style={{ animationDelay: `${Math.round(i * stapDuur)}ms` }}
                />
                {N <= 7 && s.som.rondes > 0 && (
                  <text className="rondes" x={midden(i)} y={t - 6} textAnchor="middle">
                    {s.som.rondes}
                  </text>
                )}
              </g>
            );
          })}
          {doelMinuten > 0 && (
            <g className="doel-lijn">
              <line x1={LINKS} x2={LINKS + W} y1={y(doelMinuten)} y2={y(doelMinuten)} />
              <text x={LINKS + W + 4} y={y(doelMinuten) + 4}>
                doel
              </text>
            </g>
          )}
          {p.staven.map((s, i) =>
            geplaatst[i] ? (
              <text key={s.van} className={`as${i === vandaag ? ' vandaag' : ''}`} x={midden(i)} y={HOOG - 8} textAnchor="middle">
                {s.label}
              </text>
            ) : null,
          )}
        </svg>
      )}
      {leeg && <div className="inz-leeg-grafiek">Nog geen rondes in deze periode</div>}
      {zweef && (
        <div className="inz-zweef" style={zweefStijl}>
          <ZweefInhoud
            titel={zweef.titel}
            som={zweef.som}
            vandaag={zweef.korrel === 'dag' && zweef.van === T}
            gehaald={zweef.gehaald}
            gemiddeld={zweef.korrel !== 'dag'}
            verdienen={verdienen}
          />
        </div>
      )}
    </div>
  );
}
