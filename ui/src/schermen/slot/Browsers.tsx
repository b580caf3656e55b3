// The browsers on this computer, each with the permission that lets Zindra read its tabs.
import {
  IconAlertCircle, IconBan, IconCircleCheck, IconEyeOff, IconLink, IconMoon, type Icon,
} from '@tabler/icons-react';
import { useBeeld } from '../../brug/bron';
import { Kaart } from '../../onderdelen/kaarten';
import { KleineKnop } from '../../onderdelen/knoppen';
import { isLinux, TOEGANKELIJKHEID } from '../../platform';
import type { BrowserRegel } from '../../typen';
import { SlotMerk, SlotSectie, SlotTeken } from './merken';
import { useBrowsers, type Browsers as BrowsersApi } from './useBrowsers';

const HEEL = 'gaat de hele browser dicht zolang er websites op slot staan';

const TEKEN: Record<string, { icoon: Icon; naam: string; klasse: string }> = {
  goed: { icoon: IconCircleCheck, naam: 'In orde', klasse: 'groen' },
  aandacht: { icoon: IconAlertCircle, naam: 'Vraagt je aandacht', klasse: 'accent' },
  volgt: { icoon: IconLink, naam: 'Volgt vanzelf', klasse: 'stil' },
  slaapt: { icoon: IconMoon, naam: 'Draait nu niet', klasse: 'stil' },
  kanNiet: { icoon: IconBan, naam: 'Niet te lezen', klasse: 'stil' },
};

function Teken({ soort }: { soort: keyof typeof TEKEN }) {
  const { icoon: I, naam, klasse } = TEKEN[soort];
  return (
    <span className={`slot-browser-teken ${klasse}`} role="img" aria-label={naam} title={naam}>
      <I size={22} stroke={2} aria-hidden="true" />
    </span>
  );
}

interface RijProps {
  b: BrowserRegel;
  br: BrowsersApi;
  opSlot: boolean;
  dicht: boolean;
  linux: boolean;
}

function Rij({ b, br, opSlot, dicht, linux }: RijProps) {
  const t = br.toestand(b);
  const instellingen = linux ? 'Open instellingen' : 'Open Systeeminstellingen';
  let regel: string;
  let knop = null;
  let teken;
  switch (t) {
    case 'goed':
      regel = 'Websites gaan hier op slot.';
      teken = <Teken soort="goed" />;
      break;
    case 'vraag':
      regel = `Zindra mag nog niet meekijken in ${b.naam}. Zonder toestemming ${HEEL}.`;
      knop = (
        <KleineKnop vol uit={br.bezig !== undefined} op={() => br.vraag(b)}>
          {br.bezig === b.id ? (linux ? 'Even geduld' : 'Wacht op je antwoord') : 'Geef toestemming'}
        </KleineKnop>
      );
      teken = <Teken soort="aandacht" />;
      break;
    case 'verwezen':
      regel = `${
        linux ? TOEGANKELIJKHEID.zetAan : 'Zet in Systeeminstellingen het schuifje bij Zindra aan, bij Privacy en beveiliging onder Toegankelijkheid.'
      } Hier wordt het daarna vanzelf groen. Tot die tijd ${HEEL}.`;
      knop = (
        <KleineKnop vol op={() => br.open(b)}>
          {instellingen}
        </KleineKnop>
      );
      teken = <Teken soort="aandacht" />;
      break;
    case 'volgt':
      regel = `Gaat mee met de toestemming voor ${br.voorop?.naam ?? 'de browser hierboven'}.`;
      teken = <Teken soort="volgt" />;
      break;
    case 'slaapt':
      regel = 'Open deze browser één keer, dan kun je toestemming geven.';
      teken = <Teken soort="slaapt" />;
      break;
    case 'geweigerd':
      regel = `Je hebt Zindra geen toestemming gegeven voor ${b.naam}. ${
        linux ? TOEGANKELIJKHEID.zetAan : 'Zet het aan bij Privacy en beveiliging, onder Automatisering.'
      } Tot die tijd ${HEEL}.`;
      knop = <KleineKnop op={() => br.open(b)}>{instellingen}</KleineKnop>;
      teken = <Teken soort="aandacht" />;
      break;
    default:
      if (opSlot) {
        regel = 'Zindra kan hier geen websites lezen. De hele browser staat als app op slot.';
        teken = <SlotTeken aan vast={dicht} />;
      } else {
        regel = 'Zindra kan hier geen websites lezen. Zolang er websites op slot staan, gaat deze browser daarom in zijn geheel dicht.';
        teken = <Teken soort="kanNiet" />;
      }
  }
  return (
    <li className={`slot-browser ${t}`}>
      <SlotMerk naam={b.naam} maat={34} />
      <div className="slot-browser-midden">
        <div className="titel">{b.naam}</div>
        <div className="onder">{regel}</div>
        {knop && <div className="slot-browser-knop">{knop}</div>}
      </div>
      {teken}
    </li>
  );
}

export function Browsers({ flits }: { flits: boolean }) {
  const beeld = useBeeld();
  const br = useBrowsers(true, true, beeld.toestemmingNodig.join('|'));
  const opSlot = new Set(beeld.apps.map((a) => a.id.toLowerCase()));
  const linux = isLinux(beeld.app.platform);
  let inhoud;
  if (br.lijst === undefined)
    inhoud = (
      <p className="slot-zoekt" role="status">
        Browsers op deze computer zoeken
      </p>
    );
  else if (br.lijst.length === 0) inhoud = <p className="slot-leeg">Zindra vond geen browser op deze computer.</p>;
  else
    inhoud = (
      <ul className="slot-browser-lijst">
        {br.lijst.map((b) => (
          <Rij key={b.id} b={b} br={br} opSlot={opSlot.has(b.id.toLowerCase())} dicht={beeld.slot.kluisDicht} linux={linux} />
        ))}
      </ul>
    );
  return (
    <SlotSectie id="slot-browsers" kop="Browsers">
      <Kaart className={`slot-browsers${flits ? ' flits' : ''}`}>
        {inhoud}
        <p className="slot-noot">
          <IconEyeOff size={16} stroke={2} aria-hidden="true" />
          <span>
            {linux ? TOEGANKELIJKHEID.noot : 'macOS vraagt om je toestemming, omdat Zindra het adres van je tabblad moet kunnen lezen.'} Zindra slaat niets
            op en verstuurt niets van wat je bezoekt.
          </span>
        </p>
      </Kaart>
    </SlotSectie>
  );
}
