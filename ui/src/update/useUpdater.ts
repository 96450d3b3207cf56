import { useCallback, useEffect, useRef, useState } from 'react';
import { Channel, invoke } from '../bridge';

/** A known update: its version and the action that installs it. */
export interface UpdateInfo {
  version: string;
  downloadAndInstall: () => void;
}

/** The updater plugin's answer to a check when there is a newer version. */
interface UpdateMetadata {
  rid: number;
  currentVersion: string;
  version: string;
  date?: string | null;
  body?: string | null;
  rawJson: unknown;
}

/** One progress message of an install. */
interface DownloadEvent {
  event: 'Started' | 'Progress' | 'Finished';
  data?: unknown;
}

export const UPDATE_STATUS = {
  downloading: 'Downloading...',
  restarting: 'Restarting...',
  upToDate: "You're up to date!",
  checkFailed: 'Update check failed. Try again later.',
  installFailed: 'Update failed. Try again later.',
} as const;

/** The update road: checks, the install over a progress channel, the restart. */
export function useUpdater() {
  const [updateInfo, setUpdateInfo] = useState<UpdateInfo | null>(null);
  const [checkingUpdate, setCheckingUpdate] = useState(false);
  const [updateStatus, setUpdateStatus] = useState<string | null>(null);
  // One install at a time: a press while one runs (the title bar's button has
  // no disabled state) is ignored. Cleared again only when an install fails.
  const installing = useRef(false);
  const startupCheck = useRef(false);

  const installAction = useCallback((rid: number) => {
    return () => {
      if (installing.current) return;
      installing.current = true;
      setUpdateStatus(UPDATE_STATUS.downloading);
      let finished = false;
      const onEvent = new Channel<DownloadEvent>((message) => {
        if (message?.event !== 'Finished' || finished) return;
        finished = true;
        setUpdateStatus(UPDATE_STATUS.restarting);
        // The restart ends the page; its answer is not awaited.
        invoke('plugin:process|restart').catch(() => {});
      });
      invoke('plugin:updater|download_and_install', { onEvent, rid }).catch(() => {
        if (finished) return;
        onEvent.close();
        installing.current = false;
        setUpdateStatus(UPDATE_STATUS.installFailed);
      });
    };
  }, []);

  const checkForUpdates = useCallback(
    async (silent = true) => {
      setCheckingUpdate(true);
      setUpdateStatus(null);
      try {
        const update = await invoke<UpdateMetadata | null>('plugin:updater|check', {});
        if (update) {
          setUpdateInfo({ version: update.version, downloadAndInstall: installAction(update.rid) });
        } else if (!silent) {
          setUpdateStatus(UPDATE_STATUS.upToDate);
        }
      } catch {
        if (!silent) setUpdateStatus(UPDATE_STATUS.checkFailed);
      }
      setCheckingUpdate(false);
    },
    [installAction],
  );

  useEffect(() => {
    // Once per page, also where the effect runs twice in development.
    if (startupCheck.current) return;
    startupCheck.current = true;
    checkForUpdates(true);
  }, [checkForUpdates]);

  return { updateInfo, checkingUpdate, updateStatus, checkForUpdates };
}
