import { useCallback, useEffect, useRef } from 'react';
import type { UnlistenFn } from '../bridge';

/**
 * The event subscriptions of one session (serial or virtual): taken over
 * whole when the session starts, ended when it ends and when the page goes.
 */
export function useSubscriptions() {
  const current = useRef<UnlistenFn[]>([]);
  const mounted = useRef(true);

  const drop = useCallback(() => {
    const unlisteners = current.current;
    current.current = [];
    unlisteners.forEach((unlisten) => unlisten());
  }, []);

  /**
   * Keeps `next` in place of the subscriptions held so far, which end here so
   * that no event is handled twice. When the page has gone meanwhile, `next`
   * ends at once and the answer is false.
   */
  const adopt = useCallback(
    (next: UnlistenFn[]): boolean => {
      if (!mounted.current) {
        next.forEach((unlisten) => unlisten());
        return false;
      }
      drop();
      current.current = next;
      return true;
    },
    [drop],
  );

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      drop();
    };
  }, [drop]);

  return { adopt, drop };
}
