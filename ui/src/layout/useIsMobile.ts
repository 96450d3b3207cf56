import { useEffect, useState } from 'react';

/** Below this inner width the page uses its narrow layout. */
export const NARROW_LIMIT = 768;

const isNarrow = () => window.innerWidth < NARROW_LIMIT;

export function useIsMobile(): boolean {
  const [isMobile, setIsMobile] = useState(isNarrow);
  useEffect(() => {
    const onResize = () => setIsMobile(isNarrow());
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);
  return isMobile;
}
