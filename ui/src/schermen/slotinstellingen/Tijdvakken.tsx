// The opening-windows card: one row per window, and adding new ones.
import { useState } from 'react';
import {
  IconAlertTriangle, IconCalendarCheck, IconClock, IconFlame, IconLockOpen, IconPlus, IconTrash,
} from '@tabler/icons-react';
import { useBeeld } from '../../brug/bron';
import { momentTekst } from '../../formats';
import { Kaart } from '../../onderdelen/kaarten';
import { KleineKnop } from '../../onderdelen/knoppen';
import type { Tijdvak } from '../../typen';
import { controleTekst, DAGEN, dagenTekst, nieuwTijdvak, telt, wisselDag } from './tijdvakken';
import { TijdVeld } from './TijdVeld';
import type { SlotWijzig } from './SlotInstellingen';

function StatusChip({ vakken }: { vakken: Tijdvak[] }) {
  const { slot } = useBeeld();
  if (slot.reden?.soort === 'ronde')
    return (
      <span className="chip accent">
        <IconFlame size={14} stroke={2.2} aria-hidden="true" />
        Op slot zolang de vlam brandt
      </span>
    );
  if (slot.lopendTijdvakEinde !== null)
    return (
      <span className="chip groen">
        <IconLockOpen size={14} stroke={2.2} aria-hidden="true" />
        Nu open tot {momentTekst(slot.lopendTijdvakEinde)}
      </span>
    );
  if (slot.volgendTijdvakStart !== null)
    return (
      <span className="chip grijs">
        <IconClock size={14} stroke={2.2} aria-hidden="true" />
        Volgende openingstijd: {momentTekst(slot.volgendTijdvakStart)}
      </span>
    );
  if (vakken.length > 0)
    return (
      <span className="chip">
        <IconAlertTriangle size={14} stroke={2.2} aria-hidden="true" />
        Geen openingstijd die meetelt
      </span>
    );
  return null;
}

function VakRij({ vak, nummer, uit, wijzigVak, weg }: {
  vak: Tijdvak;
  nummer: number;
  uit: boolean;
  wijzigVak: (delta: Partial<Tijdvak>) => void;
  weg: () => void;
}) {
  const [start, zetStart] = useState<number | null>(null);
  const [eind, zetEind] = useState<number | null>(null);
  const voorbeeld = { dagen: vak.dagen, startMinuut: start ?? vak.startMinuut, eindMinuut: eind ?? vak.eindMinuut };
  const geldig = telt(voorbeeld);
  const controle = controleTekst(voorbeeld);
  return (
    <div className={`inst-vak${geldig ? '' : ' mis'}`} role="group" aria-label={`Openingstijd ${nummer}`}>
      <div className="inst-dagen" role="group" aria-label="Dagen">
        {DAGEN.map((d) => (
          <button
            key={d.nummer}
            type="button"
            className="inst-dag"
            aria-pressed={vak.dagen.includes(d.nummer)}
            aria-label={d.naam}
            title={d.naam}
            disabled={uit}
            onClick={() => wijzigVak({ dagen: wisselDag(vak.dagen, d.nummer) })}
          >
            {d.letter}
          </button>
        ))}
      </div>
      <div className="inst-tijden-veld">
        <TijdVeld naam="Open van" minuut={vak.startMinuut} uit={uit} voorbeeld={zetStart} stuur={(m) => wijzigVak({ startMinuut: m })} />
        <span>tot</span>
        <TijdVeld naam="Tot" minuut={vak.eindMinuut} uit={uit} voorbeeld={zetEind} stuur={(m) => wijzigVak({ eindMinuut: m })} />
      </div>
      <button type="button" className="icoon-knop weg" aria-label="Verwijder openingstijd" title="Verwijder openingstijd" disabled={uit} onClick={weg}>
        <IconTrash size={17} stroke={2.2} aria-hidden="true" />
      </button>
      <div className="oordeel">
        {geldig ? (
          `${dagenTekst(vak.dagen)} · ${controle}.`
        ) : (
          <>
            <IconAlertTriangle size={14} stroke={2.2} aria-hidden="true" />
            {controle} Deze openingstijd telt nu niet mee.
          </>
        )}
      </div>
    </div>
  );
}

export function Tijdvakken({ wijzig }: { wijzig: SlotWijzig }) {
  const b = useBeeld();
  const vakken = b.staat.config.tijdvakken;
  const uit = b.slot.kluisDicht;
  // Functions of the configuration in flight, so quick edits build on each other.
  const wijzigVak = (id: string) => (delta: Partial<Tijdvak>) =>
    wijzig((c) => ({ tijdvakken: c.tijdvakken.map((v) => (v.id === id ? { ...v, ...delta } : v)) }));
  const weg = (id: string) => () => wijzig((c) => ({ tijdvakken: c.tijdvakken.filter((v) => v.id !== id) }));
  const voegToe = () => wijzig((c) => ({ tijdvakken: [...c.tijdvakken, nieuwTijdvak(c.tijdvakken)] }));

  return (
    <Kaart className="inst-tijden kom-in">
      <div className="inst-tijden-kop">
        <span className="icoon-rond">
          <IconCalendarCheck size={22} stroke={2} aria-hidden="true" />
        </span>
        <div className="midden">
          <div className="titel">Je openingstijden</div>
          <div className="onder">Tussen deze tijden is het slot open; daarbuiten staan je websites en apps op slot.</div>
        </div>
        <StatusChip vakken={vakken} />
      </div>
      {vakken.length === 0 ? (
        <div className="inst-tijden-leeg">
          <IconClock size={20} stroke={2} aria-hidden="true" />
          <div>
            <div className="titel">Nog geen openingstijd</div>
            <div className="onder">
              Bijvoorbeeld elke dag een kwartier om 12:00 en om 16:00. De rest van de dag staan je websites en apps op slot; eerder erbij kan alleen met
              een sleutel.
            </div>
          </div>
        </div>
      ) : (
        <div className="inst-vakken">
          {vakken.map((v, i) => (
            <VakRij key={v.id} vak={v} nummer={i + 1} uit={uit} wijzigVak={wijzigVak(v.id)} weg={weg(v.id)} />
          ))}
        </div>
      )}
      <div className="inst-tijden-voet">
        <KleineKnop icoon={IconPlus} uit={uit} op={voegToe}>
          Openingstijd toevoegen
        </KleineKnop>
        {vakken.length > 0 && <small>Een eindtijd vóór de begintijd loopt door tot na middernacht.</small>}
      </div>
    </Kaart>
  );
}
