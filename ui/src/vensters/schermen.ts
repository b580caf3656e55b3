import { createContext, useContext } from 'react';
import {
  IconChartBar, IconDevices, IconFlame, IconFlameFilled, IconLockFilled, IconLockPassword, IconSettings,
  IconSettingsFilled, type Icon,
} from '@tabler/icons-react';

export type SchermId = 'vlam' | 'slot' | 'inzichten' | 'apparaten' | 'instellingen';

export interface Scherm {
  id: SchermId;
  naam: string;
  icoon: Icon;
  vol: Icon;
  titel: string;
}

/** The main window's screens, in the order of the rail and of the shortcut keys. */
export const SCHERMEN: Scherm[] = [
  { id: 'vlam', naam: 'Vlam', icoon: IconFlame, vol: IconFlameFilled, titel: 'Zindra' },
  { id: 'slot', naam: 'Slot', icoon: IconLockPassword, vol: IconLockFilled, titel: 'Slot' },
  { id: 'inzichten', naam: 'Inzichten', icoon: IconChartBar, vol: IconChartBar, titel: 'Inzichten' },
  { id: 'apparaten', naam: 'Apparaten', icoon: IconDevices, vol: IconDevices, titel: 'Apparaten' },
  { id: 'instellingen', naam: 'Instellingen', icoon: IconSettings, vol: IconSettingsFilled, titel: 'Instellingen' },
];

export const isScherm = (s: unknown): s is SchermId => SCHERMEN.some((x) => x.id === s);

/** The screen a key press asks for: Command or Control with 1 to 5 or ",", without Option or Shift. */
export function schermVoorToets(e: { key: string; metaKey: boolean; ctrlKey: boolean; altKey: boolean; shiftKey: boolean }): SchermId | null {
  if (!(e.metaKey || e.ctrlKey) || e.altKey || e.shiftKey) return null;
  if (e.key === ',') return 'instellingen';
  const n = Number(e.key);
  return Number.isInteger(n) && n >= 1 && n <= 5 && e.key.length === 1 ? SCHERMEN[n - 1].id : null;
}

export type Ga = (scherm: SchermId, actie?: string | null) => void;
export const NavigatieContext = createContext<Ga>(() => {});
export const useNavigatie = () => useContext(NavigatieContext);

export interface SchermProps {
  actie: string | null;
  klaar: () => void;
}
