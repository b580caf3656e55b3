// Media queries as React state, following changes.
import { useEffect, useState } from 'react';

const past = (query: string) => typeof matchMedia === 'function' && matchMedia(query).matches;

export function useMedia(query: string): boolean {
  const [waar, zet] = useState(() => past(query));
  useEffect(() => {
    if (typeof matchMedia !== 'function') return;
    const mq = matchMedia(query);
    const volg = () => zet(mq.matches);
    volg();
    mq.addEventListener('change', volg);
    return () => mq.removeEventListener('change', volg);
  }, [query]);
  return waar;
}

export const useMinderBeweging = () => useMedia('(prefers-reduced-motion: reduce)');
