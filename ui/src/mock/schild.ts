// The lock window's state in the mock, with the texts the program writes.
import { momentTekst } from '../formats';
import type { SchildStand, SchildTekst } from '../typen';
import type { MockStaat } from './staat';
import { handmatig, slotFeiten } from './staat';
import { kluisDicht, sleutelBlokkade, slotStandHier, sommenVoorSleutel, dagSleutel, volgendeStart } from './tijd';

export function schildTekst(s: MockStaat, doelwit: string, nu: number): SchildTekst {
  const f = slotFeiten(s);
  const dicht = (ondertitel: string, actie: SchildTekst['actie'] = null): SchildTekst => ({
    titel: `${doelwit} staat op slot`, ondertitel, primair: 'Oké', actie, open: false,
  });
  if (slotStandHier(f, s.voorkeuren.bereik, nu) === null)
    return {
      titel: 'Het slot is open', ondertitel: `Je kunt verder naar ${doelwit}.`, primair: 'Blijf hier',
      actie: { soort: 'verder', label: 'Ga verder' }, open: true,
    };
  if (s.phase === 'burning') {
    const min = Math.max(1, Math.floor(((s.roundEndsAt ?? nu) - nu) / 60_000));
    return {
      titel: 'De vlam brandt', ondertitel: `Nog ${min} min focus. ${doelwit} wacht wel tot je ronde klaar is.`,
      primair: 'Terug naar focus', actie: null, open: false,
    };
  }
  if (s.config.slotModus === 'schema') {
    const open = volgendeStart(s.config.tijdvakken, nu);
    let regel = open !== null ? `Open om ${momentTekst(open, nu)}.` : 'Geen openingstijd ingesteld.';
    const blok = sleutelBlokkade(f, nu);
    if (kluisDicht(f, nu)) return dicht(`${regel} Kluis: geen sleutel. Dat was de afspraak.`);
    if (blok?.soort === 'wachten') return dicht(`${regel} Volgende sleutel vanaf ${momentTekst(blok.tot, nu)}.`);
    const n = sommenVoorSleutel(s.stats[dagSleutel(nu)]?.sleutels ?? 0);
    regel += ` Eerder erbij? Los ${n} sommen op voor een sleutel.`;
    return dicht(regel, { soort: 'sleutel', label: `Haal een sleutel · ${n} sommen` });
  }
  if (s.tegoedSeconds >= 60) {
    const min = Math.floor(s.tegoedSeconds / 60);
    return dicht(`Je hebt ${min} min scroll-tegoed. Verzilver het hier, of laat het staan.`, {
      soort: 'ontgrendel', label: `Ontgrendel ${Math.min(5, min)} min`,
    });
  }
  const c = s.config;
  const kan = handmatig(s) && s.phase !== 'awaitingHearth';
  return dicht(
    `Je scroll-tegoed is op. Eén focusronde van ${c.focusMinutes} min levert ${c.earnMinutes} min op. De vlam wacht op je.`,
    kan ? { soort: 'ontsteek', label: `Ontsteek de vlam · ${c.focusMinutes} min` } : null,
  );
}

export function schildStand(s: MockStaat, scenario: string, nu: number): SchildStand {
  const linux = s.platform === 'linux';
  let doelwit = 'Discord';
  let tekst: SchildTekst;
  if (scenario === 'browserdicht') {
    doelwit = linux ? 'Firefox ESR' : 'Safari';
    tekst = {
      titel: `${doelwit} staat op slot`,
      ondertitel: `Zindra mag nog niet meekijken in ${doelwit} en kan er dus geen websites in op slot zetten. Daarom is nu de hele browser dicht. Geef toestemming, dan gaan alleen je gekozen websites dicht.`,
      primair: 'Oké', actie: { soort: 'toestemming', label: 'Geef toestemming' }, open: false,
    };
  } else if (scenario === 'websitedicht') {
    doelwit = 'YouTube';
    tekst = schildTekst(s, doelwit, nu);
    const browser = linux ? 'Chromium' : 'Zen';
    if (!tekst.open) tekst = { ...tekst, ondertitel: `${tekst.ondertitel} ${browser} liet de slotpagina niet zien en is daarom van het scherm.` };
  } else {
    tekst = schildTekst(s, doelwit, nu);
  }
  return {
    doelwit, soort: 'slot', tekst, voorbeeld: false, brandt: s.phase === 'burning',
    rondeStart: s.roundStartedAt, rondeEinde: s.roundEndsAt, vlamSchaal: vlamSchaal(s.streak), klokVerschil: 0,
    beperking: s.beperking,
  };
}

export const vlamSchaal = (streak: number) => 0.7 + 0.09 * Math.min(Math.max(streak, 0), 7);
