// The section about the program: the update on offer, the version check,
// the introduction again and stopping.
import { IconArrowUp } from '@tabler/icons-react';
import { api } from '../../brug/api';
import { useBeeld, useProbeer } from '../../brug/bron';
import { useNu } from '../../brug/klok';
import { nieuweVersie } from '../../formats';
import { Instelling, Kaart } from '../../onderdelen/kaarten';
import { KleineKnop } from '../../onderdelen/knoppen';
import { isLinux, platformNaam } from '../../platform';
import { notities, versieKaart, zoekRegel } from './bijwerken';

function VersieKaart({ versie }: { versie: string }) {
  const probeer = useProbeer();
  const b = useBeeld().bijwerken;
  const k = versieKaart(b, versie);
  const regels = k.bezig ? [] : notities(b.nieuw);
  return (
    <Kaart gloed="goud" className="inst-versie">
      <div className="inst-versie-kop">
        <span className="icoon-rond">
          <IconArrowUp size={22} stroke={2.2} aria-hidden="true" />
        </span>
        <div className="midden">
          <div className="titel">{k.titel}</div>
          <div className="onder">{k.regel}</div>
        </div>
        {k.knop && (
          <KleineKnop vol uit={k.uit} op={() => void probeer(api.werkBij())}>
            {k.knop}
          </KleineKnop>
        )}
      </div>
      {b.stand === 'ophalen' && (
        <div className="inst-voortgang" role="progressbar" aria-label={`Versie ${versie} ophalen`} aria-valuemin={0} aria-valuemax={100} aria-valuenow={k.procent}>
          <div className="vulling" style={{ width: `${k.procent}%` }} />
        </div>
      )}
      {!k.bezig && b.fout && (
        <p className="inst-fout" role="status">
          {b.fout}
        </p>
      )}
      {regels.length > 0 && (
        <div className="inst-nieuw">
          <div className="kopje">Wat er nieuw is</div>
          <ul>
            {regels.map((r, i) => (
              <li key={i}>{r}</li>
            ))}
          </ul>
        </div>
      )}
    </Kaart>
  );
}

function ZoekRij() {
  const probeer = useProbeer();
  const b = useBeeld().bijwerken;
  const nuMs = useNu(b.gekeken != null, 30_000);
  const regel = zoekRegel(b, nuMs);
  const zoekt = b.stand === 'zoekt';
  return (
    <Instelling titel="Nieuwe versies" onder={regel.fout ? <span className="goud">{regel.tekst}</span> : regel.tekst}>
      <KleineKnop stil uit={zoekt} op={() => void probeer(api.zoekBijwerking())}>
        {zoekt ? 'Bezig' : 'Zoek nu'}
      </KleineKnop>
    </Instelling>
  );
}

export function Over() {
  const beeld = useBeeld();
  const probeer = useProbeer();
  const versie = nieuweVersie(beeld.bijwerken);
  const { platform, systeemvak } = beeld.app;
  const venster = systeemvak
    ? `Het venster sluiten kan wel; Zindra werkt dan door in ${isLinux(platform) ? 'het systeemvak' : 'de menubalk'}.`
    : 'Het venster sluiten kan wel; het wordt dan alleen geminimaliseerd en Zindra werkt door.';
  return (
    <>
      {versie && <VersieKaart versie={versie} />}
      <Kaart>
        <Instelling titel={`Zindra voor ${platformNaam(platform)}`} onder="Geen account. Wat je bezoekt blijft op je computer.">
          <span className="chip grijs cijfers">Versie {beeld.app.versie}</span>
        </Instelling>
        {beeld.bijwerken.kan && !versie && <ZoekRij />}
        <Instelling titel="Bekijk de uitleg opnieuw" onder="De eerste stappen, nog een keer van voren af aan.">
          <KleineKnop stil op={() => void probeer(api.zetVoorkeur('ingewerkt', false))}>
            Bekijk
          </KleineKnop>
        </Instelling>
        <Instelling titel="Stop Zindra" onder={`Als Zindra uit staat, werkt het slot niet: je websites en apps zijn dan gewoon open. ${venster}`}>
          <KleineKnop kleur="rood" op={() => void probeer(api.stopApp())}>
            Stop Zindra
          </KleineKnop>
        </Instelling>
      </Kaart>
    </>
  );
}
