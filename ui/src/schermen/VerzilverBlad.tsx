// Spending credit: how many minutes the lock opens for.
import { useState } from 'react';
import { IconHourglass, IconLockOpen } from '@tabler/icons-react';
import { api } from '../brug/api';
import { useBeeld, useProbeer } from '../brug/bron';
import { duurTekst, minutenTekst } from '../formats';
import { Blad } from '../onderdelen/Blad';
import { GroteKnop, TekstKnop } from '../onderdelen/knoppen';
import { PilKeuze, Stapper } from '../onderdelen/keuzes';
import { verzilverKeuze } from './vlam';

export function VerzilverBlad({ sluit }: { sluit: () => void }) {
  const beeld = useBeeld();
  const probeer = useProbeer();
  const c = beeld.tegoedMinuten;
  const keuze = verzilverKeuze(c);
  const [minuten, zetMinuten] = useState(keuze.begin);

  if (c < 1)
    return (
      <Blad sluit={sluit} label="Verzilveren">
        <div className="verzilver">
          <span className="icoon-rond accent groot">
            <IconHourglass size={30} stroke={2} aria-hidden="true" />
          </span>
          <h2>Nog geen tegoed</h2>
          <p className="uitleg">Eén gehaalde focusronde levert {minutenTekst(beeld.staat.config.earnMinutes)} scroll-tijd op.</p>
          <TekstKnop kleur="accent" op={sluit}>
            Sluit
          </TekstKnop>
        </div>
      </Blad>
    );

  // Credit may shrink while the sheet is open; never offer more than there is.
  const gekozen = Math.min(minuten, c);
  return (
    <Blad sluit={sluit} label="Verzilveren">
      <div className="verzilver">
        <h2>Verzilveren</h2>
        <div className="getal-rij">
          <span className="getal cijfers verloop-tekst">{gekozen}</span>
          <span className="eenheid">min</span>
        </div>
        <p className="uitleg">van {duurTekst(c)} tegoed</p>
        {keuze.opties.length >= 2 && (
          <PilKeuze
            naam="Minuten"
            opties={keuze.opties}
            waarde={gekozen}
            label={(m) => (m === keuze.alles ? 'Alles' : String(m))}
            op={zetMinuten}
          />
        )}
        <div className="fijn">
          <span>Fijn afstellen</span>
          <Stapper label="Minuten" waarde={gekozen} min={1} max={c} op={zetMinuten} toon={(m) => `${m} min`} />
        </div>
        <GroteKnop
          titel={`Open het slot ${gekozen} min`}
          icoon={IconLockOpen}
          focus
          op={() =>
            void probeer(api.startScroll(gekozen)).then((gelukt) => {
              if (gelukt) sluit();
            })
          }
        />
        <p className="klein">Eerder stoppen kan altijd; de resttijd gaat terug in je tegoed.</p>
      </div>
    </Blad>
  );
}
