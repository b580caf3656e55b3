// The first start on this computer: what the flame does, the first sites on the
// lock, the browser permission, start at login, and the first flame.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { IconArrowLeft, IconFlame, IconGift, IconLock } from '@tabler/icons-react';
import { api } from '../brug/api';
import { useBeeld, useCatalogus, useMelding, useProbeer } from '../brug/bron';
import { Achtergrond } from '../onderdelen/Achtergrond';
import { GroteKnop, IcoonKnop, TekstKnop } from '../onderdelen/knoppen';
import { minutenTekst } from '../formats';
import { useMinderBeweging } from '../onderdelen/media';
import { vraagtToestemming } from '../platform';
import { useBrowsers } from '../schermen/slot/useBrowsers';
import { Ringtekening } from '../tekening/Ringtekening';
import { Vlamtekening } from '../tekening/Vlamtekening';
import type { Fase } from '../typen';
import {
  beginKeuze, DEMO, demoBeeld, demoStijging, kanOntsteken, kiesTegels, stapNaam, tegelWijziging, volgendeStap, vorigeStap,
  websitesOpSlot, welkomToets, zichtbareStappen, type StapId,
} from './welkom';
import { WelkomBlijf, WelkomSlot, WelkomTelefoon, WelkomToestemming, WelkomWerking, WelkomWelkom } from './WelkomStappen';
import '../stijl/welkom.css';

const zichtbaar = () => typeof document === 'undefined' || document.visibilityState !== 'hidden';

function useZichtbaar(): boolean {
  const [z, zet] = useState(zichtbaar);
  useEffect(() => {
    const volg = () => zet(zichtbaar());
    document.addEventListener('visibilitychange', volg);
    return () => document.removeEventListener('visibilitychange', volg);
  }, []);
  return z;
}

/** The demonstration beside "Zo werkt het": the flame's three parts in turn, or held on one. */
export function useDemo(actief: boolean) {
  const minder = useMinderBeweging();
  const zichtbaarNu = useZichtbaar();
  const [loopt, zetLoopt] = useState(0);
  const [vast, zetVast] = useState<number | null>(null);
  const [stijging, zetStijging] = useState(0);

  useEffect(() => {
    if (!actief) return;
    zetLoopt(0);
    zetVast(null);
  }, [actief]);

  useEffect(() => {
    if (!actief || vast !== null || minder || !zichtbaarNu) return;
    const timer = setTimeout(() => zetLoopt((d) => (d + 1) % DEMO.length), DEMO[loopt].duur);
    let stijg: ReturnType<typeof setInterval> | undefined;
    if (loopt === 1) {
      const begin = performance.now();
      zetStijging(0);
      stijg = setInterval(() => zetStijging(demoStijging(performance.now() - begin)), 120);
    }
    return () => {
      clearTimeout(timer);
      clearInterval(stijg);
    };
  }, [actief, vast, minder, zichtbaarNu, loopt]);

  return { ...demoBeeld(loopt, vast, minder, stijging), houd: zetVast };
}

/** Fades the panel's edges while content lies hidden beyond them. */
function useRandSchaduw(ref: React.RefObject<HTMLElement | null>, sleutel: unknown) {
  const [rand, zetRand] = useState({ boven: false, onder: false });
  useEffect(() => {
    const el = ref.current;
    if (!el) return;
    const meet = () => {
      const boven = el.scrollTop > 4;
      const onder = el.scrollHeight - el.clientHeight - el.scrollTop > 4;
      zetRand((r) => (r.boven === boven && r.onder === onder ? r : { boven, onder }));
    };
    meet();
    el.addEventListener('scroll', meet, { passive: true });
    window.addEventListener('resize', meet);
    const waarnemer = typeof MutationObserver === 'function' ? new MutationObserver(meet) : null;
    waarnemer?.observe(el, { childList: true, subtree: true, characterData: true });
    return () => {
      el.removeEventListener('scroll', meet);
      window.removeEventListener('resize', meet);
      waarnemer?.disconnect();
    };
  }, [ref, sleutel]);
  return rand;
}

/** Slides the stage from its old box to its new one when the step changes. */
function useSchuif(ref: React.RefObject<HTMLElement | null>, stap: StapId, minder: boolean) {
  const vorig = useRef<DOMRect | null>(null);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const oud = vorig.current;
    el.style.transition = 'none';
    el.style.transform = '';
    const nieuw = el.getBoundingClientRect();
    vorig.current = nieuw;
    if (!oud || minder || nieuw.width === 0) return;
    const schaal = oud.width / nieuw.width;
    const dx = oud.left + oud.width / 2 - (nieuw.left + nieuw.width / 2);
    const dy = oud.top + oud.height / 2 - (nieuw.top + nieuw.height / 2);
    if (Math.abs(dx) < 0.5 && Math.abs(dy) < 0.5 && Math.abs(1 - schaal) < 0.005) return;
    el.style.transform = `translate(${dx}px, ${dy}px) scale(${schaal})`;
    void el.offsetWidth; // the start position takes effect before the transition
    el.style.transition = 'transform 0.7s var(--zacht)';
    el.style.transform = '';
  }, [ref, stap, minder]);
}

export function Welkom({ klaar }: { klaar: () => void }) {
  const beeld = useBeeld();
  const catalogus = useCatalogus();
  const probeer = useProbeer();
  const meld = useMelding();
  const minder = useMinderBeweging();
  const platform = beeld.app.platform;
  const mac = platform === 'macos';

  const [stap, zetStap] = useState<StapId>('welkom');
  const [richting, zetRichting] = useState<'vooruit' | 'terug'>('vooruit');
  const [bezig, zetBezig] = useState(false);
  const bezigRef = useRef(false);
  const [tegels] = useState(() => kiesTegels(catalogus));
  const [keuze, zetKeuze] = useState(() => beginKeuze(tegels, beeld.bureaublad.sites));
  const [slotAan, zetSlotAan] = useState(true);
  const [meestarten, zetMeestarten] = useState(true);
  const browsers = useBrowsers(vraagtToestemming(platform), stap === 'toestemming', '');
  const demo = useDemo(stap === 'werking');

  const getoond = zichtbareStappen(platform, slotAan);
  const nummer = getoond.indexOf(stap) + 1;
  const vorige = vorigeStap(stap, getoond);
  const laatste = volgendeStap(stap, getoond) === null;
  const ontsteekbaar = kanOntsteken(beeld.handmatig, beeld.staat.phase);

  const ga = (naar: StapId, r: 'vooruit' | 'terug') => {
    zetRichting(r);
    zetStap(naar);
  };

  // The latest state for the key handler and the async steps.
  const nu = useRef({ beeld, stap, keuze, slotAan, meestarten, getoond, klaar });
  nu.current = { beeld, stap, keuze, slotAan, meestarten, getoond, klaar };

  /** Removes the unchosen tiles' rules, adds the chosen ones; whether anything stays locked. */
  const pasTegelsToe = async (): Promise<boolean> => {
    const sites = nu.current.beeld.bureaublad.sites;
    const { weg, erbij } = tegelWijziging(tegels, nu.current.keuze, sites);
    const lijst = new Set(sites);
    if (weg.length > 0 && (await probeer(api.sitesWeg(weg)))) weg.forEach((s) => lijst.delete(s));
    if (erbij.length > 0 && (await probeer(api.sitesErbij(erbij)))) erbij.forEach((s) => lijst.add(s));
    return lijst.size > 0;
  };

  const zetMeestartenOp = async () => {
    try {
      const aan = await api.autostart.staatAan();
      if (aan !== nu.current.meestarten) await api.autostart.zet(nu.current.meestarten);
    } catch {
      meld('Meestarten instellen lukte niet. Je kunt het later aanzetten bij Instellingen.', 'waarschuwing');
    }
  };

  const vooruit = async (later = false) => {
    if (bezigRef.current) return;
    bezigRef.current = true;
    zetBezig(true);
    try {
      const huidig = nu.current.stap;
      let aan = nu.current.slotAan;
      if (huidig === 'slot') {
        aan = later ? nu.current.beeld.bureaublad.sites.length > 0 : await pasTegelsToe();
        zetSlotAan(aan);
      }
      if (huidig === 'blijf') await zetMeestartenOp();
      const volgende = volgendeStap(huidig, zichtbareStappen(platform, aan));
      if (volgende) {
        ga(volgende, 'vooruit');
        return;
      }
      const b = nu.current.beeld;
      if (kanOntsteken(b.handmatig, b.staat.phase)) await probeer(api.startRonde());
      nu.current.klaar();
    } finally {
      bezigRef.current = false;
      zetBezig(false);
    }
  };

  const terug = useCallback(() => {
    if (bezigRef.current) return;
    const v = vorigeStap(nu.current.stap, nu.current.getoond);
    if (v) ga(v, 'terug');
  }, []);

  const vooruitRef = useRef(vooruit);
  vooruitRef.current = vooruit;
  useEffect(() => {
    const toets = (e: KeyboardEvent) => {
      const actief = document.activeElement;
      const knopMetRingen = document.documentElement.classList.contains('toetsen') && actief instanceof HTMLButtonElement;
      const actie = welkomToets(e, knopMetRingen);
      if (e.key === 'Enter' && e.repeat) e.preventDefault(); // a held Enter does not click again
      if (!actie) return;
      e.preventDefault();
      if (actie === 'terug') terug();
      else void vooruitRef.current();
    };
    window.addEventListener('keydown', toets);
    return () => window.removeEventListener('keydown', toets);
  }, [terug]);

  const toneel = useRef<HTMLDivElement>(null);
  useSchuif(toneel, stap, minder);
  const paneel = useRef<HTMLDivElement>(null);
  const rand = useRandSchaduw(paneel, stap);

  // The stage's flame and ring per step.
  let fase: Fase = 'atHearth';
  let ring = 0;
  let goud = false;
  if (stap === 'welkom') {
    fase = 'burning';
    ring = 0.68;
  } else if (stap === 'werking') {
    fase = DEMO[demo.deel].fase;
    ring = demo.ring;
    goud = demo.deel === 2;
  }

  let bijschrift: ReactNode = null;
  if (stap === 'werking') {
    bijschrift = (
      <>
        <span>{DEMO[demo.deel].bijschrift}</span>
        {demo.deel === 2 && (
          <span className="chip accent">
            <IconGift size={15} stroke={2.2} aria-hidden="true" />
            {beeld.verdientTegoed ? `+${beeld.staat.config.earnMinutes} min wacht op je` : 'Je ronde wacht op je'}
          </span>
        )}
      </>
    );
  } else if (stap === 'slot') {
    bijschrift = (
      <span className={`chip ${keuze.size > 0 ? 'accent' : 'grijs'}`}>
        <IconLock size={15} stroke={2.2} aria-hidden="true" />
        {websitesOpSlot(keuze.size)}
      </span>
    );
  } else if (stap === 'telefoon') {
    bijschrift = <span>{beeld.statusRegel}</span>;
  }

  const focusMinuten = beeld.staat.config.focusMinutes;
  let hoofd: ReactNode;
  let tweede: ReactNode = null;
  switch (stap) {
    case 'welkom':
      hoofd = <GroteKnop titel="Hoe werkt het?" focus uit={bezig} op={() => void vooruit()} />;
      break;
    case 'werking':
      hoofd = <GroteKnop titel="Kies wat op slot gaat" focus uit={bezig} op={() => void vooruit()} />;
      break;
    case 'slot': {
      const n = keuze.size;
      hoofd = (
        <GroteKnop
          titel={n === 0 ? 'Verder zonder websites' : n === 1 ? 'Zet 1 website op slot' : `Zet ${n} websites op slot`}
          icoon={n > 0 ? IconLock : undefined}
          focus
          uit={bezig}
          op={() => void vooruit()}
        />
      );
      if (n > 0) tweede = <TekstKnop uit={bezig} op={() => void vooruit(true)}>Later kiezen</TekstKnop>;
      break;
    }
    case 'toestemming':
      hoofd =
        browsers.teVragen.length > 0 ? (
          <GroteKnop titel="Later regelen" soort="glas" focus uit={bezig} op={() => void vooruit()} />
        ) : (
          <GroteKnop titel="Verder" focus uit={bezig} op={() => void vooruit()} />
        );
      break;
    case 'blijf':
      hoofd = <GroteKnop titel="Bijna klaar" focus uit={bezig} op={() => void vooruit()} />;
      break;
    default:
      hoofd = ontsteekbaar ? (
        <GroteKnop titel="Ontsteek je eerste vlam" onder={`${minutenTekst(focusMinuten)} focus`} icoon={IconFlame} focus uit={bezig} op={() => void vooruit()} />
      ) : (
        <GroteKnop titel="Naar je vlam" focus uit={bezig} op={() => void vooruit()} />
      );
      if (ontsteekbaar) tweede = <TekstKnop uit={bezig} op={klaar}>Eerst rondkijken</TekstKnop>;
  }

  let inhoud: ReactNode;
  switch (stap) {
    case 'welkom':
      inhoud = <WelkomWelkom />;
      break;
    case 'werking':
      inhoud = <WelkomWerking beeld={beeld} deel={demo.deel} houd={demo.houd} />;
      break;
    case 'slot':
      inhoud = (
        <WelkomSlot
          beeld={beeld}
          tegels={tegels}
          keuze={keuze}
          wissel={(naam) =>
            zetKeuze((k) => {
              const n = new Set(k);
              if (!n.delete(naam)) n.add(naam);
              return n;
            })
          }
        />
      );
      break;
    case 'toestemming':
      inhoud = <WelkomToestemming browsers={browsers} platform={platform} />;
      break;
    case 'blijf':
      inhoud = <WelkomBlijf beeld={beeld} aan={meestarten} zet={zetMeestarten} />;
      break;
    default:
      inhoud = <WelkomTelefoon />;
  }

  const n = getoond.length;
  return (
    <div className="welkom" data-stap={stap} data-opzet={stap === 'welkom' ? 'held' : 'naast'} data-platform={platform}>
      <Achtergrond fase={fase} kracht={1.2} />
      <header className="welkom-balk" data-sleep="">
        <span className="welkom-merk">
          {!mac && <IconFlame size={18} stroke={2.2} aria-hidden="true" />}
          Zindra
        </span>
        <div className="welkom-voortgang" role="img" aria-label={`Stap ${nummer} van ${n}`}>
          {getoond.map((id, i) => (
            <span key={id} className={i + 1 === nummer ? 'nu' : i + 1 < nummer ? 'gedaan' : undefined} />
          ))}
        </div>
        <span className="welkom-over">{!laatste && <TekstKnop op={klaar}>Sla over</TekstKnop>}</span>
      </header>
      <div className="welkom-midden">
        <div className="welkom-toneel" ref={toneel}>
          <div className="welkom-kern">
            <Ringtekening zijde={288} voortgang={ring} goud={goud} />
            <Vlamtekening fase={fase} hoogte={160} />
          </div>
          <div className="welkom-bijschrift">{bijschrift}</div>
        </div>
        <div className="welkom-kolom">
          <div
            ref={paneel}
            key={stap}
            className={`welkom-paneel rol ${richting}${rand.boven ? ' rand-boven' : ''}${rand.onder ? ' rand-onder' : ''}`}
            role="region"
            aria-label={stapNaam(stap)}
          >
            {inhoud}
          </div>
          <div className="welkom-voet">
            {vorige ? <IcoonKnop icoon={IconArrowLeft} label="Terug" op={terug} className="welkom-terug" /> : <span />}
            {/* Made anew per step, so the new main button takes the focus. */}
            <div className="welkom-acties" key={stap}>
              {hoofd}
              {tweede}
            </div>
          </div>
        </div>
      </div>
      <p className="welkom-stil voor-lezer" aria-live="polite">
        Stap {nummer} van {n}: {stapNaam(stap)}
      </p>
    </div>
  );
}

export { Verhuis } from './Verhuis';
