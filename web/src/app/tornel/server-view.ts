// What the server panel says about cron on the server and about each crontab line, and the diagnostic's lines.
import type { CronEnvironment } from '../core/commands';
import { paint, shortDateText } from './console-text';
import { isInstrumented, isTracked, logPathOf, type TaskEntry } from './crontab-model';

type Say = (key: string, params?: Record<string, string | number>) => string;

export interface CronState {
  tone: 'ok' | 'warn' | 'err';
  label: string;
  detail: string | null;
}

/** The crontab command is checked before the daemon: without it nothing can be scheduled at all. */
export function cronState(status: CronEnvironment | null, t: Say): CronState {
  if (!status) return { tone: 'warn', label: t('cronUnknown'), detail: t('cronUnknownWhy') };
  if (!status.hasCommand) return { tone: 'err', label: t('cronMissing'), detail: t('cronMissingWhy') };
  if (status.daemon === false) return { tone: 'err', label: t('cronStopped'), detail: t('cronStoppedWhy') };
  if (status.daemon === null || status.daemon === undefined)
    return { tone: 'warn', label: t('cronInstalled'), detail: t('cronUncheckedWhy') };
  return { tone: 'ok', label: t('cronActive'), detail: null };
}

/** How long ago a log was written, in the panel's words. */
export function agoText(elapsedMs: number, t: Say): string {
  const minutes = Math.round(elapsedMs / 60_000);
  if (elapsedMs < 60_000) return t('justNow');
  if (minutes < 60) return t('agoMin', { n: minutes });
  if (minutes < 1440) return t('agoHour', { n: Math.round(minutes / 60) });
  return t('agoDay', { n: Math.round(minutes / 1440) });
}

export interface RowTrace {
  text: string;
  faint: boolean;
  late: boolean;
}

export interface RowFacts {
  lastRun: number | undefined;
  late: boolean;
  now: number;
}

export function rowTrace(entry: TaskEntry, facts: RowFacts, t: Say): RowTrace {
  if (!entry.scriptPath) return { text: entry.next, faint: true, late: false };
  if (!isTracked(entry)) return { text: t('untracked'), faint: true, late: false };
  const last = facts.lastRun === undefined ? null : agoText(facts.now - facts.lastRun, t);
  if (!isInstrumented(entry)) {
    return { text: last === null ? t('toUpgrade') : `${last} · ${t('toUpgrade')}`, faint: true, late: false };
  }
  if (facts.late) return { text: t('late'), faint: false, late: true };
  return last === null ? { text: t('neverSeen'), faint: true, late: false } : { text: last, faint: false, late: false };
}

export interface LogFacts {
  exists: boolean;
  mtime?: number;
  size?: number;
  tail?: string;
  error?: string;
}

/**
 * The diagnostic: what the server really has, in fixed French like the console's other words. `logs` holds what
 * was read of each tracked task's log, by log path.
 */
export function diagnosticLines(
  status: CronEnvironment | null,
  root: string,
  crontab: string,
  entries: readonly TaskEntry[],
  logs: ReadonlyMap<string, LogFacts>,
): string[] {
  const lines = [paint('blue', '$ diagnostic des tâches planifiées'), ''];
  const command = !status ? 'inconnu' : status.hasCommand ? 'présente' : paint('red', 'ABSENTE');
  const daemon = !status
    ? 'inconnu'
    : status.daemon === true
      ? 'actif'
      : status.daemon === false
        ? paint('red', 'ARRÊTÉ')
        : 'non vérifiable';
  lines.push(`commande crontab : ${command}`, `démon cron : ${daemon}`, `racine des scripts : ${root}`, '');
  lines.push(paint('blue', '— crontab du serveur (crontab -l) —'));
  const text = crontab.trim();
  if (text === '') lines.push(paint('yellow', '(vide : aucune tâche enregistrée pour cet utilisateur)'));
  else lines.push(...text.split('\n').map((line) => line.replace(/\r$/, '')));
  lines.push('');
  const managed = entries.filter((entry) => entry.scriptPath);
  if (managed.length === 0) lines.push(paint('yellow', 'Aucune tâche de Tornel dans cette crontab.'));
  for (const entry of managed) {
    lines.push(paint('blue', `— ${entry.scriptPath} —`));
    if (!isTracked(entry)) {
      lines.push(
        paint('yellow', 'Cette ligne n’écrit aucun journal : impossible de savoir si elle passe.'),
        'Rouvre ses réglages et revalide pour lui en donner un.',
        '',
      );
      continue;
    }
    const log = logPathOf(root, entry.scriptPath!);
    lines.push(`journal : ${log}`);
    const facts = logs.get(log);
    if (facts?.error !== undefined) {
      lines.push(paint('red', `journal illisible : ${facts.error}`), '');
    } else if (!facts?.exists) {
      lines.push(paint('yellow', 'Le journal n’existe pas : la tâche n’est jamais partie.'), '');
    } else {
      lines.push(`écrit le ${shortDateText((facts.mtime ?? 0) * 1000)} · ${facts.size ?? 0} octets`);
      const tail = (facts.tail ?? '').split('\n').filter((line) => line.trim() !== '');
      lines.push(...(tail.length === 0 ? ['  (journal vide)'] : tail.slice(-6).map((line) => `  ${line}`)), '');
    }
  }
  return lines;
}
