// The safety net for adult websites, with its 24-hour switch-off.
import { useState } from 'react';
import {
  IconArrowBackUp, IconBarrierBlock, IconBrowser, IconHourglass, IconShield, IconShieldCheck, IconWorld,
} from '@tabler/icons-react';
import { api } from '../../brug/api';
import { useBeeld, useProbeer } from '../../brug/bron';
import { useNu } from '../../brug/klok';
import { aftelTekst, momentTekst } from '../../formats';
import { BevestigBlad } from '../../onderdelen/Blad';
import { Kaart } from '../../onderdelen/kaarten';
import { KleineKnop } from '../../onderdelen/knoppen';
import { SlotSectie } from './merken';

const PUNTEN = [
  {
    icoon: IconBarrierBlock,
    tekst: 'Het vangnet is een drempel voor een zwak moment, geen waterdicht filter: een lijst met bekende 18+ sites, plus adressen die zich verraden.',
  },
  { icoon: IconWorld, tekst: 'Gewone websites met 18+ hoeken, zoals X of Reddit, vallen er niet onder. Zet die bij je websites op slot.' },
  { icoon: IconBrowser, tekst: 'Het werkt alleen in browsers waar Zindra websites kan lezen.' },
];

export function Vangnet() {
  const b = useBeeld();
  const probeer = useProbeer();
  const [vraag, zetVraag] = useState(false);
  const aan = b.slot.vangnetActief;
  const uitVanaf = aan ? b.staat.vangnetUitVanaf : null;
  const nu = useNu(uitVanaf !== null);
  const stand = !aan ? 'uit' : uitVanaf !== null ? 'bedenktijd' : 'aan';
  const I = stand === 'uit' ? IconShield : IconShieldCheck;

  return (
    <SlotSectie id="slot-vangnet" kop="Vangnet voor 18+">
      <Kaart className={`slot-vangnet ${stand}`}>
        <div className="regel">
          <span className={`icoon-rond vangnet-${stand}`}>
            <I size={22} stroke={2} aria-hidden="true" />
          </span>
          <div className="midden">
            <div className="titel">{stand === 'aan' ? 'Je vangnet staat' : stand === 'bedenktijd' ? 'Je vangnet staat nog' : 'Eén keer instellen, dan klaar'}</div>
            <div className="onder">18+ websites gaan dicht in je browser. Altijd: geen tegoed, openingstijd of sleutel maakt ze open.</div>
          </div>
        </div>
        <div className="slot-vangnet-stap">
          {stand === 'aan' && (
            <>
              <p>Uitzetten gaat nooit direct: het vangnet blijft daarna nog 24 uur staan.</p>
              <KleineKnop stil op={() => zetVraag(true)}>
                Zet uit (24 uur bedenktijd)
              </KleineKnop>
            </>
          )}
          {stand === 'bedenktijd' && uitVanaf !== null && (
            <>
              <div className="slot-bedenktijd">
                <IconHourglass size={18} stroke={2} aria-hidden="true" />
                <span>
                  Gaat uit op <strong className="goud">{momentTekst(uitVanaf, nu)}</strong>
                </span>
              </div>
              <div className="slot-aftel cijfers" role="timer" aria-label="Resterende bedenktijd">
                nog {aftelTekst(uitVanaf, nu)}
              </div>
              <KleineKnop kleur="goud" icoon={IconArrowBackUp} op={() => void probeer(api.vangnetUitAnnuleren())}>
                Laat het toch aan
              </KleineKnop>
              <p>Tot die tijd blijft alles dicht.</p>
            </>
          )}
          {stand === 'uit' && (
            <>
              <KleineKnop vol icoon={IconShield} op={() => void probeer(api.vangnetAan())}>
                Zet het vangnet aan
              </KleineKnop>
              <p>
                Iedereen heeft weleens een zwak moment. Dit regel je op een sterk moment, zodat het zwakke nergens heen kan. Uitzetten kan later
                alleen met 24 uur bedenktijd.
              </p>
            </>
          )}
        </div>
        <div className="slot-weten">
          <span className="kopje">Goed om te weten</span>
          <ul>
            {PUNTEN.map(({ icoon: P, tekst }) => (
              <li key={tekst}>
                <P size={17} stroke={2} aria-hidden="true" />
                <span>{tekst}</span>
              </li>
            ))}
          </ul>
        </div>
      </Kaart>
      {vraag && (
        <BevestigBlad
          titel="Vangnet uitzetten?"
          uitleg="Het vangnet blijft nog 24 uur staan en gaat daarna pas uit. Tot die tijd kun je je altijd bedenken."
          doe="Vraag uitzetten aan"
          laat="Laat aan"
          op={() => void probeer(api.vangnetUitAanvragen())}
          sluit={() => zetVraag(false)}
        />
      )}
    </SlotSectie>
  );
}
