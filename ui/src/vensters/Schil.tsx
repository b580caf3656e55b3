import { useCallback, useEffect, useState } from 'react';
import { IconArrowUp } from '@tabler/icons-react';
import { api } from '../brug/api';
import { useBeeld, useProbeer } from '../brug/bron';
import { nieuweVersie } from '../formats';
import { Achtergrond } from '../onderdelen/Achtergrond';
import type { Open, Viering } from '../typen';
import { ApparatenScherm } from '../schermen/apparaten/ApparatenScherm';
import { InstellingenScherm } from '../schermen/instellingen/InstellingenScherm';
import { InzichtenScherm } from '../schermen/inzichten/InzichtenScherm';
import { VlamScherm } from '../schermen/Vlam';
import { LegScherm } from './LegScherm';
import { SlotScherm } from '../schermen/SlotScherm';
import { isScherm, NavigatieContext, SCHERMEN, schermVoorToets, type Ga, type SchermId } from './schermen';
import { Vensterknoppen } from './Vensterknoppen';
import { Viering as VieringOverlay } from './Viering';
import { Verhuis, Welkom } from './Welkom';

function eersteScherm(): SchermId {
  const s = new URLSearchParams(location.search).get('scherm');
  return isScherm(s) ? s : 'vlam';
}

/** The main window: rail, title bar and the five screens. */
export function Schil() {
  const probeer = useProbeer();
  const beeld = useBeeld();
  const [scherm, zetScherm] = useState<SchermId>(eersteScherm);
  const [actie, zetActie] = useState<string | null>(null);
  const [viering, zetViering] = useState<{ payload: Viering; n: number } | null>(null);
  const [rondkijken, zetRondkijken] = useState(false);

  const ga = useCallback<Ga>((s, a = null) => {
    zetScherm(s);
    zetActie(a);
  }, []);

  useEffect(() => {
    const stopOpen = api.op('open', (p) => {
      const o = p as Open | null;
      if (o && isScherm(o.scherm)) ga(o.scherm, typeof o.actie === 'string' ? o.actie : null);
    });
    // Every payload gets its own overlay, started from the beginning.
    const stopViering = api.op('viering', (p) => {
      if (p && typeof p === 'object') zetViering((v) => ({ payload: p as Viering, n: (v?.n ?? 0) + 1 }));
    });
    const toets = (e: KeyboardEvent) => {
      const doel = schermVoorToets(e);
      if (!doel) return;
      e.preventDefault();
      ga(doel);
    };
    window.addEventListener('keydown', toets);
    return () => {
      stopOpen();
      stopViering();
      window.removeEventListener('keydown', toets);
    };
  }, [ga]);

  const platform = beeld.app.platform;
  const fase = beeld.staat.phase;
  const windows = platform === 'windows';

  if (beeld.app.vanSchijfkopie && !rondkijken)
    return (
      <div className="schil verhuis" data-platform={platform}>
        <Achtergrond fase={fase} />
        <div className="sleepstrook" data-sleep="" />
        <Verhuis later={() => zetRondkijken(true)} />
      </div>
    );
  if (!beeld.voorkeuren.ingewerkt)
    return (
      <div className="schil welkom-schil" data-platform={platform}>
        <Welkom klaar={() => void probeer(api.zetVoorkeur('ingewerkt', true))} />
        {windows && <Vensterknoppen />}
      </div>
    );

  const versie = fase !== 'burning' ? nieuweVersie(beeld.bijwerken) : undefined;
  const huidig = SCHERMEN.find((s) => s.id === scherm)!;
  return (
    <NavigatieContext.Provider value={ga}>
      <div className="schil" data-platform={platform} data-scherm={scherm}>
        {scherm === 'vlam' ? (
          <Achtergrond fase={fase} warmX="var(--vlam-x, 50%)" warmY="40%" kracht={1} />
        ) : (
          <Achtergrond fase={fase} warmX="30%" warmY="12%" kracht={0.55} />
        )}
        <nav className="rail" aria-label="Schermen">
          <div className="kop" data-sleep="">
            {platform !== 'macos' && <IconFlameKop />}
          </div>
          {SCHERMEN.map((s) => {
            const knop = (
              <button
                key={s.id}
                type="button"
                className={`rail-knop${s.id === scherm ? ' huidig' : ''}`}
                aria-current={s.id === scherm ? 'page' : undefined}
                onClick={() => ga(s.id)}
              >
                {s.id === scherm ? <s.vol size={22} aria-hidden="true" /> : <s.icoon size={22} stroke={1.8} aria-hidden="true" />}
                <span>{s.naam}</span>
                {s.id === 'slot' && beeld.toestemmingNodig.length > 0 && (
                  <span className="stip" role="img" aria-label="Vraagt je aandacht" />
                )}
              </button>
            );
            return s.id === 'instellingen' ? [<div key="veer" className="veer" data-sleep="" />, knop] : knop;
          })}
        </nav>
        <main className="scherm">
          <div className="balk" data-sleep="">
            <h1 className="balk-titel">{huidig.titel}</h1>
            <div className="balk-veer" data-sleep="" />
            {versie && (
              <button type="button" className="chip balk-versie kom-in" title={`Versie ${versie} staat klaar`} onClick={() => ga('instellingen', 'bijwerken')}>
                <IconArrowUp size={14} stroke={2.4} aria-hidden="true" />
                Nieuwe versie
              </button>
            )}
          </div>
          <div className="inhoud-scherm" key={scherm}>
            {scherm === 'vlam' ? (
              <VlamScherm actie={actie} klaar={() => zetActie(null)} />
            ) : scherm === 'slot' ? (
              <SlotScherm actie={actie} klaar={() => zetActie(null)} />
            ) : scherm === 'instellingen' ? (
              <InstellingenScherm actie={actie} klaar={() => zetActie(null)} />
            ) : scherm === 'apparaten' ? (
              <ApparatenScherm actie={actie} klaar={() => zetActie(null)} />
            ) : scherm === 'inzichten' ? (
              <InzichtenScherm />
            ) : (
              <LegScherm id={scherm} actie={actie} klaar={() => zetActie(null)} />
            )}
          </div>
        </main>
        {viering && <VieringOverlay key={viering.n} viering={viering.payload} sluit={() => zetViering(null)} />}
        {windows && <Vensterknoppen />}
      </div>
    </NavigatieContext.Provider>
  );
}

function IconFlameKop() {
  const I = SCHERMEN[0].vol;
  return <I size={24} className="kop-vlam" aria-hidden="true" />;
}
