// The websites on the lock: the add form, own sites and the catalogue by group.
import { useRef, useState, type FormEvent } from 'react';
import { IconWorld } from '@tabler/icons-react';
import { api } from '../../brug/api';
import { foutTekst, useBeeld, useCatalogus, useMelding, useProbeer } from '../../brug/bron';
import { BevestigBlad } from '../../onderdelen/Blad';
import { Kaart } from '../../onderdelen/kaarten';
import type { CatalogusItem } from '../../typen';
import { KLUIS_TIP, SlotMerk, SlotSectie, SlotTeken, SlotWeg } from './merken';
import { groepeer, merkNaam, splitsInvoer, toevoegUitslag, websitesTekst, type Groep, type SiteSplitsing } from './sites';

export const VOORBEELD = 'instagram.com';
export const VOORBEELD_PAD = 'youtube.com/shorts';

function Toevoegen() {
  const b = useBeeld();
  const catalogus = useCatalogus();
  const meld = useMelding();
  const [tekst, zetTekst] = useState('');
  const veld = useRef<HTMLInputElement>(null);

  const voegToe = async (e: FormEvent) => {
    e.preventDefault();
    const stukken = splitsInvoer(tekst);
    if (stukken.length === 0) return;
    const oud = [...b.bureaublad.sites];
    let antwoord: string[];
    try {
      const a = await api.sitesErbij(stukken);
      antwoord = Array.isArray(a) ? a.map(String) : [];
    } catch (fout) {
      meld(foutTekst(fout), 'waarschuwing');
      veld.current?.select();
      return;
    }
    zetTekst('');
    const uitslag = toevoegUitslag(oud, antwoord, catalogus);
    if (uitslag) meld(uitslag.tekst, uitslag.stijl);
  };

  return (
    <form className="slot-toevoegen" onSubmit={(e) => void voegToe(e)}>
      <label htmlFor="slot-nieuwe-site" className="slot-label">
        Voeg een website toe
      </label>
      <div className="slot-invoer">
        <span className="slot-veld">
          <IconWorld size={18} stroke={2} aria-hidden="true" />
          <input
            id="slot-nieuwe-site"
            ref={veld}
            className="veld"
            type="text"
            inputMode="url"
            autoCapitalize="none"
            autoCorrect="off"
            autoComplete="off"
            spellCheck={false}
            placeholder={`${VOORBEELD} of ${VOORBEELD_PAD}`}
            value={tekst}
            onChange={(e) => zetTekst(e.target.value)}
          />
        </span>
        <button type="submit" className="knop klein prominent" disabled={tekst.trim() === ''}>
          Voeg toe
        </button>
      </div>
      <p className="slot-hulp">
        Subdomeinen vallen eronder. Met een pad erbij, zoals {VOORBEELD_PAD}, gaat alleen dat deel dicht.
      </p>
    </form>
  );
}

function EigenSites({ eigen }: { eigen: string[] }) {
  const b = useBeeld();
  const catalogus = useCatalogus();
  const probeer = useProbeer();
  if (eigen.length === 0) return null;
  return (
    <ul className="slot-eigen" aria-label="Eigen websites">
      {eigen.map((r) => (
        <li key={r} className="slot-pil kom-in">
          <SlotMerk naam={merkNaam(r, catalogus)} maat={22} />
          <span className="slot-pil-tekst" title={r}>
            {r}
          </span>
          <SlotWeg label={`Haal ${r} van de lijst`} vast={b.slot.kluisDicht} op={() => void probeer(api.sitesWeg([r]))} />
        </li>
      ))}
    </ul>
  );
}

function GroepBlok({ groep, aan }: { groep: Groep; aan: Set<string> }) {
  const b = useBeeld();
  const probeer = useProbeer();
  const [vraag, zetVraag] = useState(false);
  const dicht = b.slot.kluisDicht;
  const alles = groep.items.every((e) => aan.has(e.naam));
  const nogUit = groep.items.filter((e) => !aan.has(e.naam)).flatMap((e) => e.domeinen);
  const zetAan = () => void probeer(api.sitesErbij(nogUit));
  const wissel = (e: CatalogusItem) => void probeer(aan.has(e.naam) ? api.sitesWeg(e.domeinen) : api.sitesErbij(e.domeinen));

  return (
    <div className="slot-groep" role="group" aria-label={groep.naam}>
      <div className="slot-groep-kop">
        <span className="slot-groep-naam">{groep.naam}</span>
        {alles ? (
          <button
            type="button"
            className="knop tekst"
            aria-label={`Haal alles van ${groep.naam} van het slot`}
            title={dicht ? KLUIS_TIP : undefined}
            disabled={dicht}
            onClick={() => void probeer(api.sitesWeg(groep.items.flatMap((e) => e.domeinen)))}
          >
            Alles uit
          </button>
        ) : (
          <button type="button" className="knop tekst accent" aria-label={`Zet alles van ${groep.naam} op slot`} onClick={() => (dicht ? zetVraag(true) : zetAan())}>
            Alles aan
          </button>
        )}
      </div>
      <div className="slot-tegels">
        {groep.items.map((e) => {
          const op = aan.has(e.naam);
          const vast = op && dicht;
          return (
            <button
              key={e.naam}
              type="button"
              className={`slot-tegel${op ? ' aan' : ''}${vast ? ' vast' : ''}`}
              aria-pressed={op}
              disabled={vast}
              title={vast ? KLUIS_TIP : e.domeinen.join(', ')}
              onClick={() => wissel(e)}
            >
              <SlotMerk naam={e.naam} maat={26} />
              <span className="slot-tegel-naam">{e.naam}</span>
              <SlotTeken aan={op} vast={vast} />
            </button>
          );
        })}
      </div>
      {vraag && (
        <BevestigBlad
          titel={`Alles van ${groep.naam} op slot?`}
          uitleg="De kluis is dicht. Wat je er nu bij zet, kun je pas tijdens een openingstijd weer weghalen."
          doe="Zet op slot"
          laat="Laat maar"
          gevaar={false}
          op={zetAan}
          sluit={() => zetVraag(false)}
        />
      )}
    </div>
  );
}

export function Websites({ splitsing }: { splitsing: SiteSplitsing }) {
  const catalogus = useCatalogus();
  const groepen = groepeer(catalogus);
  return (
    <SlotSectie id="slot-websites" kop="Websites" telling={splitsing.telling > 0 ? websitesTekst(splitsing.telling) : undefined}>
      <Kaart className="slot-websites">
        <Toevoegen />
        <EigenSites eigen={splitsing.eigen} />
        {groepen.map((g) => (
          <GroepBlok key={g.id} groep={g} aan={splitsing.aan} />
        ))}
      </Kaart>
    </SlotSectie>
  );
}
