import { useEffect, useState } from 'react';
import { Pacer } from './pacer';

/** The page's pacer for streamed data, for the page's life. */
export function usePacer(interval: number): Pacer {
  const [pacer] = useState(() => new Pacer(interval));
  useEffect(() => {
    pacer.start();
    return () => pacer.stop();
  }, [pacer]);
  return pacer;
}
