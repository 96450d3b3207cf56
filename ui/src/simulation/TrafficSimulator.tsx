import { drawnSelectLook, outlinedButton, sectionHeading } from '../theme/look';
import { simulationTemplates } from './templates';

export interface TrafficSimulatorProps {
  simTemplate: string | null;
  simRunning: boolean;
  /** Sets or clears the chosen template; clearing it also ends a run. */
  onTemplateChange: (key: string | null) => void;
  /** The Start / Stop button. */
  onToggle: () => void;
}

const templateEntries = Object.entries(simulationTemplates);

/** The Simulation section at the foot of the Monitor panel. */
export function TrafficSimulator({ simTemplate, simRunning, onTemplateChange, onToggle }: TrafficSimulatorProps) {
  const chosen = simTemplate === null ? undefined : simulationTemplates[simTemplate];
  return (
    <div>
      <h2 style={sectionHeading}>Simulation</h2>
      <select
        aria-label="Simulation template"
        value={simTemplate ?? ''}
        onChange={(e) => onTemplateChange(e.target.value === '' ? null : e.target.value)}
        // The input look without the native appearance, so the stylesheet's own arrow shows.
        style={drawnSelectLook}
      >
        <option value="">Select template...</option>
        {templateEntries.map(([key, template]) => (
          <option key={key} value={key}>
            {template.name}
          </option>
        ))}
      </select>
      {chosen && (
        <div style={{ fontSize: 10, color: 'var(--text-muted)', marginTop: 4, lineHeight: 1.4 }}>
          {chosen.description}
        </div>
      )}
      <button
        type="button"
        onClick={onToggle}
        style={{ ...outlinedButton(simRunning ? 'var(--danger)' : 'var(--accent)'), marginTop: 8 }}
      >
        {simRunning ? 'Stop Simulation' : 'Start Simulation'}
      </button>
    </div>
  );
}
