// The sign of a device's platform.
import { IconDeviceDesktop, IconDeviceLaptop, IconDeviceMobile, IconDevices, IconTerminal2, type Icon } from '@tabler/icons-react';

const TEKENS: Record<string, [Icon, string]> = {
  ios: [IconDeviceMobile, 'iPhone'],
  macos: [IconDeviceLaptop, 'Mac'],
  windows: [IconDeviceDesktop, 'Windows-pc'],
  linux: [IconTerminal2, 'Linux-pc'],
};

export function platformTeken(platform: string): [Icon, string] {
  return Object.hasOwn(TEKENS, platform) ? TEKENS[platform] : [IconDevices, 'Apparaat'];
}

export function PlatformTeken({ platform, kleur = 'goud', maat = 22 }: { platform: string; kleur?: 'goud' | 'stil'; maat?: number }) {
  const [I, naam] = platformTeken(platform);
  return (
    <span className={`icoon-rond${kleur === 'stil' ? ' stil' : ''}`} role="img" aria-label={naam}>
      <I size={maat} stroke={2} aria-hidden="true" />
    </span>
  );
}
