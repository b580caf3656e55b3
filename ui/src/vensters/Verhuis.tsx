// Asks to move the program out of its disk image before it is used.
import { IconChevronRight, IconFlameFilled, IconFolderFilled } from '@tabler/icons-react';
import { api } from '../brug/api';
import { useProbeer } from '../brug/bron';
import { GroteKnop, TekstKnop } from '../onderdelen/knoppen';
import '../stijl/welkom.css';

export function Verhuis({ later }: { later: () => void }) {
  const probeer = useProbeer();
  return (
    <div className="verhuis kom-in">
      <div className="verhuis-beeld" aria-hidden="true">
        <span className="verhuis-tegel vlam">
          <IconFlameFilled size={34} />
        </span>
        <span className="verhuis-pijlen">
          <IconChevronRight size={20} stroke={2.6} />
          <IconChevronRight size={20} stroke={2.6} />
          <IconChevronRight size={20} stroke={2.6} />
        </span>
        <span className="verhuis-tegel map">
          <IconFolderFilled size={34} />
        </span>
      </div>
      <h1>Zet Zindra eerst in Programma's</h1>
      <p>
        Je hebt Zindra geopend vanaf de schijfkopie. Sluit hem, sleep hem naar de map Programma's en open hem daar. Dan start hij
        mee met je Mac en blijft de vlam bij je.
      </p>
      <GroteKnop titel="Sluit Zindra" focus op={() => void probeer(api.stopApp())} />
      <TekstKnop op={later}>Eerst rondkijken</TekstKnop>
    </div>
  );
}
