// The panels of the welcome's steps.
import {
  IconAppWindow, IconBrandAmazon, IconBrandChrome, IconBrandDiscord, IconBrandFacebook, IconBrandInstagram, IconBrandLinkedin,
  IconBrandPinterest, IconBrandReddit, IconBrandSnapchat, IconBrandSteam, IconBrandTelegram, IconBrandThreads, IconBrandTiktok,
  IconBrandTwitch, IconBrandWhatsapp, IconBrandX, IconBrandYoutube, IconCheck, IconCompass, IconDeviceGamepad2, IconDevices,
  IconDeviceTv, IconFlame, IconGift, IconHourglass, IconMessages, IconNews, IconShieldCheck, IconShoppingBag, type Icon,
} from '@tabler/icons-react';
import { Kaart, Instelling, Regel } from '../onderdelen/kaarten';
import { KleineKnop } from '../onderdelen/knoppen';
import { Schakelaar } from '../onderdelen/keuzes';
import type { Browsers } from '../schermen/slot/useBrowsers';
import { minutenTekst } from '../formats';
import { isLinux, isMac, TOEGANKELIJKHEID, vakPlek, ZONDER_VAK } from '../platform';
import type { Beeld, BrowserRegel, CatalogusItem } from '../typen';
import { stapNaam, tegelNaam } from './welkom';

export function WelkomWelkom() {
  return (
    <>
      <span className="kopje">Welkom bij Zindra</span>
      <h1>{stapNaam('welkom')}</h1>
      <p>
        Zolang jij focust blijft de vlam branden, en elke gehaalde ronde geeft je tijd terug voor je favoriete websites en apps.
      </p>
    </>
  );
}

export function WelkomWerking({ beeld, deel, houd }: { beeld: Beeld; deel: number; houd: (d: number | null) => void }) {
  const { focusMinutes, earnMinutes } = beeld.staat.config;
  const { platform, systeemvak } = beeld.app;
  const items: [Icon, string, string][] = [
    [
      IconFlame,
      'Ontsteek de vlam',
      systeemvak ? `Met een klik op de knop, of via het vlammetje in ${vakPlek(platform)}.` : 'Met een klik op de knop.',
    ],
    [IconHourglass, 'Laat hem branden', `${minutenTekst(focusMinutes)} focus. Breek je af, dan dooft hij en begint je reeks opnieuw.`],
    [
      IconGift,
      'Oogst scroll-tijd',
      beeld.verdientTegoed
        ? `Elke gehaalde ronde geeft ${minutenTekst(earnMinutes)} scroll-tegoed voor de websites en apps die op slot staan.`
        : 'Elke gehaalde ronde telt mee voor je dag en je reeks.',
    ],
  ];
  return (
    <>
      <h1>{stapNaam('werking')}</h1>
      <ol className="welkom-spel" onMouseLeave={() => houd(null)}>
        {items.map(([I, titel, tekst], i) => (
          <li key={titel} className={i === deel ? 'nu' : i < deel ? 'geweest' : undefined} onMouseEnter={() => houd(i)}>
            <span className="icoon-rond">
              <I size={22} stroke={2} aria-hidden="true" />
            </span>
            <div>
              <div className="titel">{titel}</div>
              <div className="onder">{tekst}</div>
            </div>
          </li>
        ))}
      </ol>
    </>
  );
}

const MERK: Record<string, Icon> = {
  Instagram: IconBrandInstagram, TikTok: IconBrandTiktok, YouTube: IconBrandYoutube, X: IconBrandX, Reddit: IconBrandReddit,
  Facebook: IconBrandFacebook, Twitch: IconBrandTwitch, LinkedIn: IconBrandLinkedin, 'WhatsApp Web': IconBrandWhatsapp,
  Discord: IconBrandDiscord, Snapchat: IconBrandSnapchat, Pinterest: IconBrandPinterest, Threads: IconBrandThreads,
  'Telegram Web': IconBrandTelegram, Amazon: IconBrandAmazon, Steam: IconBrandSteam,
};
const GROEP: Record<CatalogusItem['groep'], Icon> = {
  sociaal: IconMessages, video: IconDeviceTv, nieuws: IconNews, winkelen: IconShoppingBag, spel: IconDeviceGamepad2,
};

interface SlotProps {
  beeld: Beeld;
  tegels: CatalogusItem[];
  keuze: Set<string>;
  wissel: (naam: string) => void;
}

export function WelkomSlot({ beeld, tegels, keuze, wissel }: SlotProps) {
  return (
    <>
      <h1>{stapNaam('slot')}</h1>
      <p>
        {'Begin met wat jou het meest afleidt. '}
        {beeld.verdientTegoed ? 'Alleen verdiende scroll-tijd opent ze.' : 'Ze gaan dicht buiten je openingstijden.'}
      </p>
      {tegels.length === 0 ? (
        <p className="welkom-leeg">De lijst met websites kon niet geladen worden. Kiezen kan straks op het scherm Slot.</p>
      ) : (
        <div className="welkom-tegels" role="group" aria-label="Websites">
          {tegels.map((t) => {
            const I = MERK[t.naam] ?? GROEP[t.groep] ?? IconAppWindow;
            const aan = keuze.has(t.naam);
            return (
              <button key={t.naam} type="button" className={`welkom-tegel${aan ? ' aan' : ''}`} aria-pressed={aan} onClick={() => wissel(t.naam)}>
                <span className="merk">
                  <I size={24} stroke={1.8} aria-hidden="true" />
                </span>
                <span className="naam">{tegelNaam(t.naam)}</span>
                {aan && <IconCheck className="vink" size={14} stroke={3} aria-hidden="true" />}
              </button>
            );
          })}
        </div>
      )}
      <p className="klein">Meer websites, en ook apps, kies je later op het scherm Slot.</p>
    </>
  );
}

export function WelkomToestemming({ browsers, platform }: { browsers: Browsers; platform: string }) {
  const lijst = browsers.lijst;
  const eerste = browsers.teVragen[0]?.id;
  const linux = isLinux(platform);
  return (
    <>
      <h1>{stapNaam('toestemming')}</h1>
      <p>
        {'Om een website op slot te zetten moet Zindra het adres van je tabblad kunnen lezen. '}
        {linux ? `${TOEGANKELIJKHEID.waarom} ${TOEGANKELIJKHEID.breed}` : 'macOS vraagt daar je toestemming voor.'}
        {' Een browser zonder toestemming gaat in zijn geheel dicht zolang er websites op slot staan.'}
      </p>
      <p className="welkom-belofte">
        <IconShieldCheck size={18} stroke={2} aria-hidden="true" />
        Zindra bewaart of verstuurt niets van wat je bezoekt.
      </p>
      {lijst !== undefined && lijst.length === 0 ? (
        <p className="welkom-leeg">
          Zindra vond op {linux ? 'deze computer' : 'deze Mac'} geen browser. Regelen kan ook later, op het scherm Slot.
        </p>
      ) : (
        <Kaart className="welkom-browsers">
          {(lijst ?? []).map((b) => (
            <WelkomBrowser key={b.id} browser={b} browsers={browsers} voorop={b.id === eerste} linux={linux} />
          ))}
        </Kaart>
      )}
    </>
  );
}

function browserIcoon(b: BrowserRegel): Icon {
  if (b.naam === 'Safari') return IconCompass;
  if (b.naam.includes('Chrome')) return IconBrandChrome;
  return IconAppWindow;
}

function WelkomBrowser({ browser: b, browsers, voorop, linux }: { browser: BrowserRegel; browsers: Browsers; voorop: boolean; linux: boolean }) {
  const toestand = browsers.toestand(b);
  const openKnop = (
    <KleineKnop vol={voorop} op={() => browsers.open(b)}>
      Open instellingen
    </KleineKnop>
  );
  let kleur: 'stil' | 'goud' | 'accent' = 'stil';
  let regel: string;
  let rechts: React.ReactNode;
  switch (toestand) {
    case 'kanNiet':
      regel = 'Zindra kan hier niet meekijken. Staan er websites op slot, dan gaat deze browser in zijn geheel dicht.';
      rechts = <span className="chip grijs">Niet te lezen</span>;
      break;
    case 'goed':
      kleur = 'goud';
      regel = 'Websites kunnen hier op slot.';
      rechts = (
        <span className="chip groen">
          <IconCheck size={14} stroke={2.6} aria-hidden="true" />
          Geregeld
        </span>
      );
      break;
    case 'slaapt':
      regel = 'Open deze browser één keer, dan kun je hier toestemming geven.';
      rechts = <span className="chip grijs">Niet open</span>;
      break;
    case 'geweigerd':
      kleur = 'accent';
      regel = linux ? `Geweigerd. ${TOEGANKELIJKHEID.zetAan}` : 'Geweigerd. Zet het aan bij Privacy en beveiliging, onder Automatisering.';
      rechts = openKnop;
      break;
    case 'verwezen':
      kleur = 'accent';
      regel = `${
        linux ? TOEGANKELIJKHEID.zetAan : 'Zet het schuifje bij Zindra aan, bij Privacy en beveiliging onder Toegankelijkheid.'
      } Hier wordt het daarna vanzelf groen.`;
      rechts = openKnop;
      break;
    case 'volgt':
      regel = `Gaat mee met de toestemming voor ${browsers.voorop?.naam ?? 'de browser hierboven'}.`;
      rechts = <span className="chip grijs">Volgt vanzelf</span>;
      break;
    default: {
      kleur = 'accent';
      const nu = browsers.bezig === b.id;
      const vraagt = linux ? TOEGANKELIJKHEID.bezig : 'macOS vraagt het nu in een eigen venster. Kies daar voor toestaan.';
      regel = nu ? vraagt : 'Zonder toestemming gaat deze browser in zijn geheel dicht.';
      rechts = (
        <KleineKnop vol={voorop} uit={browsers.bezig !== undefined} op={() => browsers.vraag(b)}>
          {nu ? (linux ? 'Even geduld' : 'Wacht op jou') : 'Geef toestemming'}
        </KleineKnop>
      );
    }
  }
  return (
    <div className={`welkom-browser ${kleur}`} data-toestand={toestand}>
      <Regel icoon={browserIcoon(b)} kleur={kleur} titel={b.naam} onder={regel}>
        {rechts}
      </Regel>
    </div>
  );
}

export function WelkomBlijf({ beeld, aan, zet }: { beeld: Beeld; aan: boolean; zet: (aan: boolean) => void }) {
  const { platform, systeemvak } = beeld.app;
  const mac = isMac(platform);
  return (
    <>
      <h1>{stapNaam('blijf')}</h1>
      <p>Het slot werkt alleen als Zindra draait. Laat hem daarom meestarten met je computer.</p>
      <Kaart className="welkom-blijf">
        <Instelling titel="Start bij inloggen" onder="Zindra start mee met je computer, zonder venster.">
          <Schakelaar aan={aan} op={zet} label="Start bij inloggen" />
        </Instelling>
        {systeemvak ? (
          <Instelling
            titel={mac ? 'Blijft in de menubalk' : 'Blijft in het systeemvak'}
            onder="Sluit je het venster, dan lopen de vlam en het slot door. Het vlammetje brengt je terug."
          />
        ) : (
          <Instelling titel="Blijft doorwerken" onder={ZONDER_VAK} />
        )}
        {beeld.voorkeuren.sneltoets && (
          <Instelling titel="Sneltoets" onder="Haalt Zindra naar voren, waar je ook mee bezig bent.">
            <span className="toetsen-rij">
              {mac ? (
                <>
                  <kbd>
                    <span aria-hidden="true">⌃</span>Control
                  </kbd>
                  <kbd>
                    <span aria-hidden="true">⌥</span>Option
                  </kbd>
                  <kbd>F</kbd>
                </>
              ) : (
                <>
                  <kbd>Ctrl</kbd>
                  <kbd>Alt</kbd>
                  <kbd>F</kbd>
                </>
              )}
            </span>
          </Instelling>
        )}
      </Kaart>
    </>
  );
}

export function WelkomTelefoon() {
  return (
    <>
      <span className="kopje">Optioneel</span>
      <h1>{stapNaam('telefoon')}</h1>
      <p>
        Heb je Zindra op je iPhone? Dan delen ze één vlam: ontsteek hem daar en hier gaat het slot mee dicht. Je reeks en je tegoed
        lopen gelijk.
      </p>
      <Kaart>
        <Regel icoon={IconDevices} titel="Koppelen kan later" onder="Dat doe je op het scherm Apparaten. Zindra werkt ook prima op deze computer alleen." />
      </Kaart>
    </>
  );
}
