// The English texts of this area, key for key the French ones.
import type { SameShape } from '../../core/i18n/dictionary';
import type { transfersFr } from './transfers.fr';

export const transfersEn: SameShape<typeof transfersFr> = {
  readOnlyUpload: 'Read-only server: upload refused.',
  readOnlyCopy: 'Read-only server: copy refused.',
  leave: {
    lost: 'Interrupted: connection lost',
    idle: 'Interrupted: session closed for inactivity',
    disconnect: 'Interrupted when leaving the server',
  },
  left: {
    title: '{count} transfer(s) stopped',
    resumable: '{count} resumable: the partial file is kept, reconnect to the same server.',
    noneStarted: 'None had started.',
  },
  restart: {
    changed: 'The source changed since the interruption: transfer restarted from the beginning.',
    unknown: 'The source could not be checked: transfer restarted from the beginning.',
  },
  downloadsDone: '{count} files downloaded',
  targetInUse: 'A download to {path} is already under way.',
  reveal: 'Show',
  verify: {
    mismatchToast: '{name}: the checksums differ',
    mismatchDetail: 'The transferred file is not identical to the source',
    tooLarge: 'File too large for a quick check',
    badge: {
      checking: 'sha256…',
      ok: 'intact',
      mismatch: 'checksums differ',
      skipped: 'not checked',
      error: 'check failed',
    },
    okHint: 'The local and remote sha256 checksums match.',
    mismatchHint: 'The transferred file differs from the source.',
  },
  panel: {
    label: 'Transfers',
    running: '{count} running',
    waiting: '· {count} waiting',
    stopAll: 'Stop all ({count})',
    clearFinished: 'Clear finished',
    empty: 'No transfers yet.',
    speed: '{size}/s',
    status: {
      queued: 'Waiting',
      done: 'Done',
      error: 'Failed',
      cancelled: 'Cancelled',
      interrupted: 'Interrupted',
      interruptedElsewhere: 'Interrupted: reconnect',
    },
    direction: {
      download: 'Download',
      upload: 'Upload',
      remote: 'Server-to-server copy',
    },
    cancelHint: 'Cancel this transfer',
    cancelLabel: 'Cancel the transfer of {name}',
    resumeHint: 'Resume this transfer',
    resumeLabel: 'Resume the transfer of {name}',
    doneLabel: 'Transfer done',
  },
};
