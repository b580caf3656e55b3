// The flame screen: the stage with ring, flame and the round's actions, and the
// side column with credit, key, lock, week and fire.
import { useEffect, useState, type CSSProperties } from 'react';
import { IconCircleCheck, IconCoffee, IconDeviceMobile, IconFlame, IconGift, IconX } from '@tabler/icons-react';
import { api } from '../brug/api';
import { useBeeld, useProbeer } from '../brug/bron';
import { useNu } from '../brug/klok';
import { aftelTekst, minutenTekst } from '../formats';
import { BevestigBlad } from '../onderdelen/Blad';
import { GroteKnop, TekstKnop } from '../onderdelen/knoppen';
import { PilKeuze } from '../onderdelen/keuzes';
import { useMedia } from '../onderdelen/media';
import { Ringtekening } from '../tekening/Ringtekening';
import { Vlamtekening } from '../tekening/Vlamtekening';
import type { Beeld } from '../typen';
import type { SchermProps } from '../vensters/schermen';
import { SleutelBlad } from './SleutelBlad';
import { VerzilverBlad } from './VerzilverBlad';
import { doelStippen, doelVan, duurOpties } from './vlam';
import { VlamZij } from './VlamZij';
import '../stijl/vlam.css';

export type VlamBlad = 'verzilver' | 'sleutel' | 'doof';

function useToneelSchaal(): number {
  const groot = useMedia('(min-width: 1560px) and (min-height: 960px)');
  const middel = useMedia('(min-width: 1280px) and (min-height: 840px)');
  return groot ? 1.36 : middel ? 1.18 : 1;
}

export function VlamScherm({ actie, klaar }: SchermProps) {
  const probeer = useProbeer();
  const beeld = useBeeld();
  const [blad, zetBlad] = useState<VlamBlad | null>(null);
  const schaal = useToneelSchaal();

  // The action "sleutel" opens the key sheet only when a key can be had; it is cleared either way.
  useEffect(() => {
    if (actie !== 'sleutel') return;
    if (beeld.staat.config.slotModus === 'schema' && beeld.slot.sleutelBlokkade === null) zetBlad('sleutel');
    klaar();
    // Only a new action counts; later view models do not reopen the sheet.
  }, [actie]);

  const sluit = () => zetBlad(null);
  return (
    <div className="thuis rol">
      <section className="toneel" style={{ '--toneel': schaal } as CSSProperties}>
        <Podium beeld={beeld} schaal={schaal} />
        <p className="status">{beeld.statusRegel}</p>
        <MiddenBlok beeld={beeld} />
        <DoelStippen beeld={beeld} />
        <Acties beeld={beeld} open={zetBlad} />
      </section>
      <VlamZij beeld={beeld} open={zetBlad} />
      {blad === 'doof' && (
        <BevestigBlad
          titel="De vlam doven?"
          uitleg="De ronde telt dan niet mee en je reeks begint opnieuw."
          doe="Doof de vlam"
          laat="Blijf branden"
          op={() => void probeer(api.doof())}
          sluit={sluit}
        />
      )}
      {blad === 'verzilver' && <VerzilverBlad sluit={sluit} />}
      {blad === 'sleutel' && <SleutelBlad sluit={sluit} />}
    </div>
  );
}

function Podium({ beeld, schaal }: { beeld: Beeld; schaal: number }) {
  const { staat } = beeld;
  const brandt = staat.phase === 'burning';
  const wacht = staat.phase === 'awaitingHearth';
  const voortgang = wacht ? 1 : Math.min(1, beeld.vandaag.rounds / doelVan(staat.config.dailyGoal));
  return (
    <div className="podium">
      <Ringtekening
        zijde={Math.round(288 * schaal)}
        lijn={9 * schaal}
        start={brandt ? staat.roundStartedAt : null}
        einde={brandt ? staat.roundEndsAt : null}
        voortgang={voortgang}
        goud={wacht}
      />
      <Vlamtekening fase={staat.phase} schaal={beeld.vlamSchaal} hoogte={Math.round(160 * schaal)} />
    </div>
  );
}

function MiddenBlok({ beeld }: { beeld: Beeld }) {
  const { staat } = beeld;
  const brandt = staat.phase === 'burning';
  // Ticks only while something counts down.
  const nu = useNu(brandt || beeld.pauzeActief);
  let inhoud;
  if (brandt && staat.roundEndsAt !== null) {
    inhoud = (
      <div className="grote-tijd cijfers" role="timer" aria-label="Resterende tijd">
        {aftelTekst(staat.roundEndsAt, nu)}
      </div>
    );
  } else if (staat.phase === 'awaitingHearth') {
    inhoud = (
      <span className="chip accent beloning-chip">
        <IconGift size={16} stroke={2.2} aria-hidden="true" />
        {beeld.verdientTegoed ? `+${staat.config.earnMinutes} min wacht op je` : 'Je ronde wacht op je'}
      </span>
    );
  } else if (beeld.pauzeActief && staat.pauseEndsAt !== null) {
    inhoud = (
      <div className="pauze-tijd cijfers">
        <IconCoffee size={24} stroke={2} aria-hidden="true" />
        {aftelTekst(staat.pauseEndsAt, nu)}
      </div>
    );
  } else {
    inhoud = <DuurKiezer beeld={beeld} />;
  }
  return <div className="midden-blok">{inhoud}</div>;
}

function DuurKiezer({ beeld }: { beeld: Beeld }) {
  const probeer = useProbeer();
  const config = beeld.staat.config;
  return (
    <div className="duur-kiezer kom-in">
      <span className="kopje">Focusduur</span>
      <PilKeuze
        naam="Focusduur"
        opties={duurOpties(config.focusMinutes)}
        waarde={config.focusMinutes}
        label={(m) => `${m}m`}
        op={(m) => void probeer(api.wijzigConfig({ ...config, focusMinutes: m }))}
      />
    </div>
  );
}

function DoelStippen({ beeld }: { beeld: Beeld }) {
  const rondes = beeld.vandaag.rounds;
  const doel = doelVan(beeld.staat.config.dailyGoal);
  const s = doelStippen(rondes, beeld.staat.config.dailyGoal);
  return (
    <div className="doel-stippen" role="img" aria-label={`${rondes} van ${doel} rondes vandaag`}>
      {Array.from({ length: s.aantal }, (_, i) => (
        <span key={i} className={`stip${i < s.klaar ? ' klaar' : ''}`} />
      ))}
      {s.tekst !== null && <span className={`cijfers${s.extra ? ' extra' : ''}`}>{s.tekst}</span>}
    </div>
  );
}

function Acties({ beeld, open }: { beeld: Beeld; open: (b: VlamBlad) => void }) {
  const probeer = useProbeer();
  const { staat } = beeld;
  const focus = `${minutenTekst(staat.config.focusMinutes)} focus`;
  const start = () => void probeer(api.startRonde());
  let knop;
  let tweede = null;
  if (staat.phase === 'burning') {
    knop = <GroteKnop titel="Doof de vlam" soort="gevaar" icoon={IconX} op={() => open('doof')} />;
  } else if (!beeld.handmatig) {
    knop = (
      <p className="strikt-hint">
        <IconDeviceMobile size={18} stroke={2} aria-hidden="true" />
        {staat.phase === 'awaitingHearth'
          ? 'Strikte modus: haal je beloning op met je chip. Dit scherm gaat vanzelf mee.'
          : 'Strikte modus: ontsteek de vlam met je chip. Hier brandt hij dan mee.'}
      </p>
    );
  } else if (staat.phase === 'awaitingHearth') {
    knop = <GroteKnop titel="Haal je beloning op" icoon={IconCircleCheck} focus op={() => void probeer(api.haalBinnen())} />;
  } else if (staat.phase === 'carried') {
    knop = <GroteKnop titel="Start de ronde" onder={focus} icoon={IconFlame} focus op={start} />;
    tweede = <TekstKnop op={() => void probeer(api.legTerug())}>Leg de vlam terug</TekstKnop>;
  } else if (beeld.pauzeActief) {
    knop = (
      <GroteKnop
        titel="Start volgende ronde"
        soort="glas"
        icoon={IconFlame}
        op={() =>
          void api.slaPauzeOver().then(
            () => probeer(api.startRonde()),
            () => {},
          )
        }
      />
    );
  } else {
    knop = <GroteKnop titel="Ontsteek de vlam" onder={focus} icoon={IconFlame} focus op={start} />;
  }
  return (
    <div className="acties">
      {knop}
      <div className="tweede">{tweede}</div>
    </div>
  );
}
