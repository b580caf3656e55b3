// The waiting view: this computer asked to join and shows its code until another device approves it.
import { IconClockHour4 } from '@tabler/icons-react';
import { api } from '../../brug/api';
import { useBeeld, useProbeer } from '../../brug/bron';
import { useNu } from '../../brug/klok';
import { aftelTekst, codeTekst } from '../../formats';
import { Kaart } from '../../onderdelen/kaarten';
import { TekstKnop } from '../../onderdelen/knoppen';
import { QrCode } from '../../tekening/QrCode';
import { koppelLink } from './code';

/** The last minute of a request shows in the accent colour. */
export const BIJNA_VERLOPEN_MS = 60_000;

export function Wachten() {
  const probeer = useProbeer();
  const beeld = useBeeld();
  const verzoek = beeld.sync.verzoek!;
  const nuMs = useNu();
  const code = verzoek.code;
  const bijna = verzoek.verloopt - nuMs <= BIJNA_VERLOPEN_MS;
  const [voor, na] = codeTekst(code).split('-');
  return (
    <div className="kolom ap-kolom ap-wachten kom-in">
      <h2 className="titel">Wacht op goedkeuring</h2>
      <p className="inleiding">Keur deze computer goed op een apparaat dat al in je vuur zit.</p>
      <Kaart gloed="accent" className="ap-code-kaart">
        <div className="ap-code-links">
          <div className="kopje">Jouw code</div>
          <div className="ap-code" role="img" aria-label={`Code ${[...code].join(' ')}`}>
            {[...(voor ?? '')].map((c, i) => (
              <span key={`a${i}`} className="glas">
                {c}
              </span>
            ))}
            {na !== undefined && <span className="ap-code-streep" />}
            {[...(na ?? '')].map((c, i) => (
              <span key={`b${i}`} className="glas">
                {c}
              </span>
            ))}
          </div>
          <span className={`chip${bijna ? ' accent' : ' grijs'}`} role="timer">
            <IconClockHour4 size={14} stroke={2.2} aria-hidden="true" />
            Nog {aftelTekst(verzoek.verloopt, nuMs)} geldig
          </span>
          <h3>Op je iPhone</h3>
          <ol className="ap-stappen">
            <li>
              Open <b>Zindra</b>, ga naar <b>Instellingen</b> en kies <b>Apparaten</b>.
            </li>
            <li>
              Kies <b>Koppel een computer</b>. Zit je iPhone al in je vuur, dan heet dat <b>Koppel nog een apparaat</b>.
            </li>
            <li>Typ de code over.</li>
            <li>
              Je iPhone vraagt of <b>{beeld.voorkeuren.apparaatNaam}</b> erbij mag. Kies <b>Koppel</b>.
            </li>
          </ol>
        </div>
        <figure className="ap-qr-tegel">
          <QrCode inhoud={koppelLink(code)} label="QR-code om deze computer aan te sluiten" blokje={5} />
          <figcaption>Of scan met de camera van je iPhone</figcaption>
        </figure>
      </Kaart>
      <p className="ap-voetnoot">
        Is je andere apparaat een computer? Open daar Zindra, ga naar <b>Apparaten</b> en typ de code bij <b>Laat een apparaat toe</b>.
      </p>
      <div className="ap-voet">
        <span className="ap-adem" aria-hidden="true" />
        <span>Dit scherm gaat vanzelf verder zodra je bent toegelaten.</span>
        <TekstKnop op={() => void probeer(api.annuleerCode())}>Annuleer</TekstKnop>
      </div>
    </div>
  );
}
