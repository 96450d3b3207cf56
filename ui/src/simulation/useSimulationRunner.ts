import { useEffect } from 'react';
import { formatRowTime } from '../session/format';
import type { LogDirection, TrafficRow } from '../session/types';
import { CYCLE_GAP_MS, SIMULATION_ROW_LIMIT, simulationTemplates } from './templates';

interface RunnerDeps {
  simRunning: boolean;
  simTemplate: string | null;
  addLog: (direction: LogDirection, message: string) => void;
  addRow: (list: 'serial' | 'virtual', row: TrafficRow, limit: number) => void;
}

/**
 * Replays the chosen template while the simulation runs. Each cycle sets one
 * one-shot timer per frame and one for the next cycle, all counted from the
 * cycle's own start, so a late timer delays every later cycle as well.
 * Any change of template or running state cancels the whole run first.
 */
export function useSimulationRunner({ simRunning, simTemplate, addLog, addRow }: RunnerDeps): void {
  useEffect(() => {
    const template = simTemplate === null ? undefined : simulationTemplates[simTemplate];
    if (!simRunning || !template) return;

    const timers = new Set<ReturnType<typeof setTimeout>>();
    const after = (ms: number, fn: () => void) => {
      const id = setTimeout(() => {
        timers.delete(id);
        fn();
      }, ms);
      timers.add(id);
    };
    const cycleMs = Math.max(...template.frames.map((frame) => frame.intervalMs)) + CYCLE_GAP_MS;

    const cycle = () => {
      for (const frame of template.frames) {
        after(frame.intervalMs, () => {
          addRow(
            'serial',
            { direction: frame.direction, data: frame.hexData, timestamp: formatRowTime(Date.now()) },
            SIMULATION_ROW_LIMIT,
          );
          addLog(frame.direction === 'TX' ? 'tx' : 'rx', `${frame.label}: ${frame.hexData}`);
        });
      }
      after(cycleMs, cycle);
    };

    addLog('info', 'Simulation started: ' + template.name);
    cycle();

    return () => {
      timers.forEach(clearTimeout);
      timers.clear();
    };
  }, [simRunning, simTemplate, addLog, addRow]);
}
