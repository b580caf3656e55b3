// The unlinked view: join a fire on another device, or start one here by letting a device in.
import type { RefObject } from 'react';
import { IconCampfire, IconLoader2, IconLock, IconPlus, IconShieldCheck } from '@tabler/icons-react';
import { useState } from 'react';
import { api } from '../../brug/api';
import { useBeeld, useProbeer } from '../../brug/bron';
import { Kaart } from '../../onderdelen/kaarten';
import { GroteKnop } from '../../onderdelen/knoppen';
import { CodeBericht, CodeVakjes, type CodeVeld } from './CodeVakjes';
import { Tekening } from './Tekening';
import type { CodeInvoer } from './useCodeInvoer';

export interface CodeDelen {
  invoer: CodeInvoer;
  berichtId: string;
  veld: RefObject<CodeVeld | null>;
}

export function Toelaten({ invoer, berichtId, veld, zonderKop = false }: CodeDelen & { zonderKop?: boolean }) {
  return (
    <>
      {!zonderKop && <div className="kopje">Laat een apparaat toe</div>}
      <CodeVakjes ref={veld} invoer={invoer} berichtId={berichtId} />
    </>
  );
}

export function Ontkoppeld(code: CodeDelen) {
  const beeld = useBeeld();
  const probeer = useProbeer();
  const [vraagt, zetVraagt] = useState(false);
  const dicht = beeld.slot.kluisDicht;
  const sluitAan = () => {
    zetVraagt(true);
    void probeer(api.vraagCode()).finally(() => zetVraagt(false));
  };
  return (
    <div className="kolom ap-kolom kom-in">
      <header className="ap-held">
        <Tekening fase={beeld.staat.phase} platform={beeld.app.platform} />
        <h2 className="titel">Eén vlam op al je apparaten</h2>
        <p className="inleiding">
          Ontsteek de vlam op je telefoon en hier gaat het slot mee dicht. Je tegoed en je reeks zijn overal gelijk.
        </p>
      </header>
      <div className="ap-keuzes">
        <Kaart className="ap-keuze">
          <span className="icoon-rond accent">
            <IconCampfire size={22} stroke={2} aria-hidden="true" />
          </span>
          <h3>Ik gebruik Zindra al op een ander apparaat</h3>
          <p>Deze computer krijgt een code die je op dat apparaat goedkeurt. Daarna loopt alles gelijk.</p>
          <p className="klein">Je voortgang hier telt op bij wat er al in je vuur staat. Je instellingen neem je over van je vuur.</p>
          <div className="ap-onder" data-aansluiten="">
            {dicht && (
              <p className="ap-kluis">
                <IconLock size={16} stroke={2.2} aria-hidden="true" />
                De kluis is dicht. Aansluiten kan tijdens een openingstijd.
              </p>
            )}
            <GroteKnop
              titel="Sluit aan bij je vuur"
              icoon={vraagt ? IconLoader2 : IconCampfire}
              soort={dicht ? 'stil' : 'prominent'}
              uit={vraagt}
              op={sluitAan}
            />
          </div>
        </Kaart>
        <Kaart className="ap-keuze">
          <span className="icoon-rond">
            <IconPlus size={22} stroke={2} aria-hidden="true" />
          </span>
          <h3>Ik begin hier, of er komt een apparaat bij</h3>
          <p>
            Je vuur begint dan op deze computer. Typ de code van het apparaat dat erbij moet. Die krijg je daar in Zindra onder{' '}
            <b>Apparaten</b>: op een computer bij <b>Sluit aan bij je vuur</b>, op een iPhone bij{' '}
            <b>Dit toestel toevoegen aan een bestaand vuur</b>.
          </p>
          <div className="ap-onder">
            <Toelaten {...code} />
          </div>
        </Kaart>
      </div>
      <CodeBericht invoer={code.invoer} id={code.berichtId} naarVeld={() => code.veld.current?.focus()} />
      <p className="ap-privacy">
        <IconShieldCheck size={18} stroke={2} aria-hidden="true" />
        <span>
          <b>Geen account, geen e-mail.</b> Je apparaten delen alleen je rondes, je tegoed, je instellingen en je slot-lijst. Wat je
          bezoekt wordt niet gedeeld.
        </span>
      </p>
    </div>
  );
}
