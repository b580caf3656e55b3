// The key sheet: solve the sums, then the program opens the lock for the key minutes.
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { IconKey, IconLockOpen } from '@tabler/icons-react';
import { api } from '../brug/api';
import { useBeeld, useMelding, useProbeer } from '../brug/bron';
import { duurTekst } from '../formats';
import { Blad } from '../onderdelen/Blad';
import { TekstKnop } from '../onderdelen/knoppen';
import '../stijl/sleutel.css';
import { alleenCijfers, beoordeel, blokkadeTekst, naSleutelUitleg, sommenTekst, trekSom, volgendeSom, type Oordeel, type Som } from './sleutel';

type Fase = 'sommen' | 'opent' | 'open';

interface Doel {
  nodig: number;
  nummer: number;
}

export function SleutelBlad({ sluit }: { sluit: () => void }) {
  const beeld = useBeeld();
  const meld = useMelding();
  const probeer = useProbeer();
  const sluitRef = useRef(sluit);
  sluitRef.current = sluit;

  const [fase, zetFase] = useState<Fase>('sommen');
  const [som, zetSom] = useState<Som>(() => trekSom());
  const [veld, zetVeld] = useState('');
  const [goed, zetGoed] = useState(0);
  const [oordeel, zetOordeel] = useState<{ soort: Oordeel; teller: number } | null>(null);
  const veldRef = useRef<HTMLInputElement>(null);

  // The target follows the view model while solving and is frozen once the key is asked for.
  const doel = useRef<Doel>({ nodig: 1, nummer: 1 });
  const sleutelsVoor = useRef(beeld.vandaag.sleutels);
  if (fase === 'sommen') {
    doel.current = { nodig: Math.max(1, beeld.slot.sommenVoorSleutel), nummer: beeld.vandaag.sleutels + 1 };
    sleutelsVoor.current = beeld.vandaag.sleutels;
  }
  const { nodig, nummer } = doel.current;

  // A block closes the sheet while solving, with its reason.
  const blok = beeld.slot.sleutelBlokkade;
  const blokSoort = blok?.soort ?? null;
  useEffect(() => {
    if (fase !== 'sommen' || !blok) return;
    meld(blokkadeTekst(blok), 'info');
    sluitRef.current();
    // Acts on the block's kind, not on every new view model.
  }, [blokSoort, fase]);

  const vraagSleutel = () => {
    zetFase('opent');
    void probeer(api.startSleutel()).then((gelukt) => {
      if (gelukt) zetFase('open');
      else sluitRef.current();
    });
  };

  const oordeelOver = (tekst: string, viaEnter: boolean) => {
    if (fase !== 'sommen') return;
    const o = beoordeel(tekst, som, viaEnter);
    if (o === null) {
      zetVeld(tekst);
      return;
    }
    zetVeld('');
    zetOordeel((v) => ({ soort: o, teller: (v?.teller ?? 0) + 1 }));
    if (o === 'goed') {
      const n = goed + 1;
      zetGoed(n);
      if (n >= nodig) {
        vraagSleutel();
        return;
      }
    }
    zetSom(volgendeSom(som));
  };

  // Digits and Backspace typed anywhere go to the field while solving.
  useEffect(() => {
    if (fase !== 'sommen') return;
    const toets = (e: KeyboardEvent) => {
      if (e.metaKey || e.ctrlKey || e.altKey) return;
      if (!/^[0-9]$/.test(e.key) && e.key !== 'Backspace') return;
      const v = veldRef.current;
      if (v && document.activeElement !== v) v.focus();
    };
    window.addEventListener('keydown', toets, true);
    return () => window.removeEventListener('keydown', toets, true);
  }, [fase]);

  if (fase === 'open') return <SleutelGehaald sluit={() => sluitRef.current()} sleutelsVoor={sleutelsVoor.current} />;

  const opent = fase === 'opent';
  const fout = oordeel?.soort === 'fout';
  const stil =
    oordeel && !opent ? `${fout ? 'Niet goed; nieuwe som' : 'Goed'}. Som ${goed + 1} van ${nodig}: ${som.gesproken}.` : '';

  return (
    <Blad sluit={sluit} label="Sleutel">
      <div
        className="sleutel"
        onMouseDown={(e) => {
          // Keeps the focus in the field.
          if (!(e.target as Element).closest('button, input')) e.preventDefault();
        }}
      >
        <div className="sleutel-kop">
          <span className="kopje">{opent ? 'Sleutel' : `Sleutel · som ${goed + 1} van ${nodig}`}</span>
          <div className="sleutel-streepjes" role="img" aria-label={`${goed} van ${sommenTekst(nodig)} goed`}>
            {Array.from({ length: nodig }, (_, i) => (
              <span key={i} className={i < goed ? 'klaar' : undefined} />
            ))}
          </div>
        </div>
        <div
          key={oordeel?.teller ?? 0}
          className={`sleutel-som ${fout ? 'schud' : 'kom'}`}
          role="img"
          aria-label={opent ? 'Alle sommen goed' : som.gesproken}
          data-som={opent ? '' : som.tekst}
        />
        <form
          className="sleutel-invoer"
          onSubmit={(e: FormEvent) => {
            e.preventDefault();
            oordeelOver(veld, true);
          }}
        >
          <input
            ref={veldRef}
            className={`sleutel-veld cijfers${fout && veld === '' ? ' mis' : ''}`}
            type="text"
            inputMode="numeric"
            pattern="[0-9]*"
            maxLength={4}
            placeholder={opent ? undefined : '?'}
            readOnly={opent}
            autoComplete="off"
            autoCorrect="off"
            autoCapitalize="off"
            spellCheck={false}
            aria-label={`Antwoord op ${som.gesproken}`}
            value={veld}
            autoFocus
            onPaste={(e) => e.preventDefault()}
            onDrop={(e) => e.preventDefault()}
            onChange={(e) => {
              const soort = (e.nativeEvent as InputEvent).inputType;
              if (soort === 'insertFromPaste' || soort === 'insertFromDrop') return;
              oordeelOver(alleenCijfers(e.target.value), false);
            }}
          />
          {oordeel && <span key={oordeel.teller} className={`sleutel-flits ${oordeel.soort}`} aria-hidden="true" />}
        </form>
        <p className="sleutel-wenk">
          {opent
            ? ''
            : fout
              ? 'Niet goed; nieuwe som. Rustig aan, het is geen race.'
              : `Goed antwoord telt meteen. Sleutel nummer ${nummer} vandaag: ${sommenTekst(nodig)}.`}
        </p>
        <p className="sleutel-stil voor-lezer" aria-live="polite">
          {stil}
        </p>
        <div className="sleutel-voet">
          <TekstKnop op={sluit}>Toch niet</TekstKnop>
          <small>Stoppen mag altijd; de volgende keer begin je opnieuw.</small>
        </div>
      </div>
    </Blad>
  );
}

function SleutelGehaald({ sluit, sleutelsVoor }: { sluit: () => void; sleutelsVoor: number }) {
  const beeld = useBeeld();
  const sluitRef = useRef(sluit);
  sluitRef.current = sluit;

  useEffect(() => {
    const timer = setTimeout(() => sluitRef.current(), 2600);
    const toets = (e: KeyboardEvent) => {
      if ((e.key === 'Enter' || e.key === ' ') && !e.repeat) {
        e.preventDefault();
        sluitRef.current();
      }
    };
    window.addEventListener('keydown', toets, true);
    return () => {
      clearTimeout(timer);
      window.removeEventListener('keydown', toets, true);
    };
  }, []);

  const { staat } = beeld;
  const uitleg = naSleutelUitleg({
    sleutelsVoor,
    sleutelsNu: beeld.vandaag.sleutels,
    sommen: beeld.slot.sommenVoorSleutel,
    uitweg: staat.config.uitweg,
    volgendeSleutelVanaf: staat.volgendeSleutelVanaf,
    scrollEndsAt: staat.scrollEndsAt,
  });
  return (
    <Blad sluit={sluit} label="Sleutel gehaald">
      <div className="sleutel sleutel-gehaald" role="status">
        <span className="sleutel-munt">
          <IconKey size={38} stroke={2} aria-hidden="true" />
        </span>
        <h2>Sleutel gehaald</h2>
        <span className="chip">
          <IconLockOpen size={15} stroke={2.2} aria-hidden="true" />
          Het slot is {duurTekst(staat.config.sleutelMinuten)} open
        </span>
        {uitleg !== '' && <p className="uitleg">{uitleg}</p>}
      </div>
    </Blad>
  );
}
