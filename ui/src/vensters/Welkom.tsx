import { IconFlame } from '@tabler/icons-react';
import { Achtergrond } from '../onderdelen/Achtergrond';
import { GroteKnop } from '../onderdelen/knoppen';
import { Vlamtekening } from '../tekening/Vlamtekening';

/** The first start on this computer. */
export function Welkom({ klaar }: { klaar: () => void }) {
  return (
    <div className="welkom">
      <Achtergrond kracht={1.2} />
      <div className="sleepstrook" data-sleep="" />
      <div className="welkom-inhoud kom-in">
        <Vlamtekening fase="atHearth" hoogte={120} />
        <h1>Welkom bij Zindra</h1>
        <p className="inleiding">De vlam, het slot en de sync.</p>
        <GroteKnop titel="Aan de slag" icoon={IconFlame} op={klaar} focus />
      </div>
    </div>
  );
}

/** Asks to move the program out of its disk image before it is used. */
export function Verhuis({ rondkijken }: { rondkijken: () => void }) {
  return (
    <div className="welkom-inhoud kom-in">
      <h1>Zet Zindra in de map Programma's</h1>
      <p className="inleiding">Zindra draait nu vanaf de schijfkopie. Sleep hem eerst naar Programma's, dan kan hij meestarten en bijwerken.</p>
      <GroteKnop titel="Eerst rondkijken" soort="stil" op={rondkijken} focus />
    </div>
  );
}
