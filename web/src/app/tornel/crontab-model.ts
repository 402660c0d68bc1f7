// The crontab as text: reading its lines into tasks, writing a script's instrumented line, and transforms that
// change only the lines of one script and keep every other byte as it was.
import { describeSchedule, nextRunOf, untilText } from './schedule';

export const LOG_FOLDER = '.tornel-logs';
export const PAUSE_PREFIX = '#tornel:pause ';
export const ONCE_MARK = '#tornel:once=';
export const RECORD_TAG = '[tornel]';
export const LOG_KEEP_LINES = 2000;
export const SKIP_CODE = 75;
export const DEFAULT_SCRIPTS_ROOT = '~/scripts';
export const DEFAULT_CRON_PATH = '/usr/bin:/bin';
/** The shell variable a written line keeps its log path in. */
export const LOG_VARIABLE = 'tornel_log';
/** The longest command Debian's crontab takes ("command too long" from 999 bytes); its daemon runs it whole. */
export const CRON_COMMAND_BYTES = 998;

export interface TaskVar {
  name: string;
  value: string;
}

export interface TaskEntry {
  raw: string;
  expression: string;
  human: string;
  command: string;
  scriptPath?: string;
  args: string;
  vars: TaskVar[];
  once: number | null;
  next: string;
  paused: boolean;
}

export interface ShellWord {
  text: string;
  quoted: boolean;
  start: number;
  end: number;
}

export interface TaskOptions {
  args?: string;
  loginPath?: string | null;
  vars?: readonly TaskVar[];
  flock?: boolean;
  once?: number | null;
  /** The cron environment is unknown: a rewritten line keeps the login PATH and lock it had. */
  keepEnv?: boolean;
}

/** Why a line cannot be written; the page words each reason from its dictionary. */
export type LineFault = 'control' | 'args' | 'quote' | 'comment' | 'backslash' | 'long';

export class LineRefused extends Error {
  constructor(readonly fault: LineFault) {
    super(`crontab line refused: ${fault}`);
    this.name = 'LineRefused';
  }
}

export const isTracked = (entry: TaskEntry): boolean =>
  entry.scriptPath !== undefined && entry.command.includes('/' + LOG_FOLDER);

export const isInstrumented = (entry: TaskEntry): boolean =>
  isTracked(entry) && entry.command.includes(RECORD_TAG) && entry.command.includes('dur=');

export function expandTilde(path: string, home: string | null | undefined): string {
  if (!path.startsWith('~')) return path;
  if (!home) return '';
  const base = home.replace(/\/+$/, '');
  const rest = path.slice(1).replace(/^\//, '');
  return rest === '' ? base || '/' : `${base}/${rest}`;
}

export const shellQuote = (text: string): string => `'${text.replaceAll("'", "'\\''")}'`;

export const escapePercent = (text: string): string => text.replace(/(?<!\\)%/g, '\\%');

export function logPathOf(root: string, scriptPath: string): string {
  const base = root.replace(/\/+$/, '');
  const relative = scriptPath.startsWith(base + '/')
    ? scriptPath.slice(base.length + 1)
    : scriptPath.slice(scriptPath.lastIndexOf('/') + 1);
  return `${base}/${LOG_FOLDER}/${relative.replaceAll('/', '-')}.log`;
}

/** The other script whose log is the same file as this one's, or null. */
export function logCollision(root: string, scriptPath: string, others: Iterable<string>): string | null {
  const log = logPathOf(root, scriptPath);
  for (const other of others) {
    if (other !== scriptPath && logPathOf(root, other) === log) return other;
  }
  return null;
}

/** Whether a path lies strictly inside the scripts root. */
export function isUnderRoot(path: string, root: string): boolean {
  const base = root.replace(/\/+$/, '');
  return base !== '' && path.startsWith(base + '/') && path.length > base.length + 1;
}

export function checkVarName(name: string): 'empty' | 'shape' | 'reserved' | null {
  const trimmed = name.trim();
  if (trimmed === '') return 'empty';
  if (!/^[A-Za-z_][A-Za-z0-9_]*$/.test(trimmed)) return 'shape';
  if (trimmed === 'PATH') return 'reserved';
  return null;
}

// eslint-disable-next-line no-control-regex
const CONTROL = /[\u0000-\u001f\u007f]/;

export const hasControl = (text: string): boolean => CONTROL.test(text);

/** The login PATH out of the probe's answer, whose start-up greetings may come before it. */
export function cleanLoginPath(text: string | null | undefined): string | null {
  if (!text) return null;
  const lines = text.split('\n').map((line) => line.trim());
  for (let i = lines.length - 1; i >= 0; i--) {
    if (lines[i].includes('/') && !hasControl(lines[i])) return lines[i];
  }
  return null;
}

/** The characters the run command refuses in arguments, so a run and cron see the same words. */
const RUN_REFUSED = /[\n\r$&();<>`|]/;

/** Why these arguments cannot go into a line, or null. */
export function argsFault(args: string): LineFault | null {
  const trimmed = args.trim();
  if (hasControl(trimmed)) return 'control';
  if (RUN_REFUSED.test(trimmed)) return 'args';
  if (hasOpenQuote(trimmed)) return 'quote';
  if (splitShellWords(trimmed).some((word) => trimmed[word.start] === '#')) return 'comment';
  if (trimmed.endsWith('\\')) return 'backslash';
  return null;
}

/** A quote the shell would find no end to, as in `it's`: the line would be a syntax error and never run. */
function hasOpenQuote(text: string): boolean {
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    // Outside quotes a backslash escapes any character; inside double quotes, the closing quote too.
    if (ch === '\\') {
      i += 1;
    } else if (ch === "'") {
      const close = text.indexOf("'", i + 1);
      if (close < 0) return true;
      i = close;
    } else if (ch === '"') {
      let close = i + 1;
      while (close < text.length && text[close] !== '"') close += text[close] === '\\' ? 2 : 1;
      if (close >= text.length) return true;
      i = close;
    }
  }
  return false;
}

export function splitShellWords(command: string): ShellWord[] {
  const words: ShellWord[] = [];
  let current: ShellWord | null = null;
  let i = 0;
  while (i < command.length) {
    const ch = command[i];
    if (ch === ' ' || ch === '\t') {
      if (current) {
        current.end = i;
        words.push(current);
        current = null;
      }
      i += 1;
      continue;
    }
    current ??= { text: '', quoted: false, start: i, end: command.length };
    if (ch === '\\' && i + 1 < command.length) {
      current.text += command[i + 1];
      i += 2;
    } else if (ch === "'" || ch === '"') {
      const close = command.indexOf(ch, i + 1);
      const stop = close < 0 ? command.length : close;
      current.text += command.slice(i + 1, stop);
      current.quoted = true;
      i = stop + 1;
    } else {
      current.text += ch;
      i += 1;
    }
  }
  if (current) {
    current.end = command.length;
    words.push(current);
  }
  return words;
}

export function scriptOfCommand(command: string, root: string): string | undefined {
  const base = root.replace(/\/+$/, '');
  if (base === '') return undefined;
  return splitShellWords(command).find(
    (word) => word.text.startsWith(base + '/') && !word.text.includes('/' + LOG_FOLDER),
  )?.text;
}

const ARGS_STOP = ['>', '>>', '2>', '&&', '||', '|', ';'];

export function argsOfCommand(command: string, scriptPath: string | undefined): string {
  if (!scriptPath) return '';
  const words = splitShellWords(command);
  const at = words.findIndex((word) => word.text === scriptPath);
  if (at < 0) return '';
  let end = command.length;
  for (const word of words.slice(at + 1)) {
    const raw = command.slice(word.start, word.end);
    if (!word.quoted && ARGS_STOP.some((stop) => raw.startsWith(stop))) {
      end = word.start;
      break;
    }
    if (!word.quoted && raw.endsWith(';')) {
      end = word.end - 1;
      break;
    }
  }
  return command.slice(words[at].end, end).trim().replaceAll('\\%', '%');
}

const NAME = /^[A-Za-z_][A-Za-z0-9_]*$/;

/** The leading "NAME=value; export NAME;" groups of a command, the login PATH group included. */
function exportGroups(command: string): TaskVar[] {
  const words = splitShellWords(command);
  const groups: TaskVar[] = [];
  for (let i = 0; i + 2 < words.length; i += 3) {
    const [assign, exp, again] = [words[i], words[i + 1], words[i + 2]];
    const eq = assign.text.indexOf('=');
    if (eq <= 0 || !assign.text.endsWith(';')) break;
    const name = assign.text.slice(0, eq);
    if (!NAME.test(name) || exp.text !== 'export' || again.text !== `${name};`) break;
    groups.push({ name, value: assign.text.slice(eq + 1, -1).replaceAll('\\%', '%') });
  }
  return groups;
}

export function varsOfCommand(command: string): TaskVar[] {
  const groups = exportGroups(command);
  return groups.length > 0 && groups[0].name === 'PATH' ? groups.slice(1) : groups;
}

/** The login PATH a written line sets before anything else, or null. */
export function loginPathOfCommand(command: string): string | null {
  const groups = exportGroups(command);
  return groups.length > 0 && groups[0].name === 'PATH' ? groups[0].value : null;
}

const hasLock = (command: string): boolean => command.includes('flock -n -E 75 ');

export function onceOfCommand(command: string): number | null {
  const match = /#tornel:once=(\d+)/.exec(command);
  if (!match) return null;
  const seconds = Number(match[1]);
  return Number.isFinite(seconds) && seconds > 0 ? seconds * 1000 : null;
}

const ASSIGNMENT = /^[A-Za-z_][A-Za-z0-9_]*\s*=/;

export function parseCrontab(
  text: string,
  root: string,
  now: number = Date.now(),
  serverOffsetMinutes: number | null = null,
  lang = 'fr',
): TaskEntry[] {
  const entries: TaskEntry[] = [];
  for (const line of text.split('\n')) {
    const raw = line.trim();
    const paused = raw.startsWith(PAUSE_PREFIX);
    const body = paused ? raw.slice(PAUSE_PREFIX.length).trim() : raw;
    if (body === '' || body.startsWith('#') || ASSIGNMENT.test(body)) continue;
    let expression: string;
    let command: string;
    if (body.startsWith('@')) {
      const gap = body.search(/\s/);
      if (gap < 0) continue;
      expression = body.slice(0, gap);
      command = body.slice(gap).trim();
    } else {
      const parts = body.split(/\s+/);
      if (parts.length < 6) continue;
      expression = parts.slice(0, 5).join(' ');
      command = parts.slice(5).join(' ');
    }
    const scriptPath = scriptOfCommand(command, root);
    entries.push({
      raw,
      expression,
      human: describeSchedule(expression, lang) ?? expression,
      command,
      scriptPath,
      args: scriptPath ? argsOfCommand(command, scriptPath) : '',
      vars: varsOfCommand(command),
      once: onceOfCommand(command),
      next: paused ? '' : untilText(nextRunOf(expression, now, serverOffsetMinutes), now, lang),
      paused,
    });
  }
  return entries;
}

const utf8Length = (text: string): number => new TextEncoder().encode(text).length;

/** The command part of a managed line; throws `LineRefused` for a text cron would read otherwise. */
export function taskCommand(scriptPath: string, logPath: string | null, options: TaskOptions = {}): string {
  const q = shellQuote;
  const args = (options.args ?? '').trim();
  const fault = args === '' ? null : argsFault(args);
  if (fault) throw new LineRefused(fault);
  const loginPath = (options.loginPath ?? '').trim();
  const vars = (options.vars ?? []).filter((v) => checkVarName(v.name) === null);
  const texts = [scriptPath, logPath ?? '', loginPath, ...vars.map((v) => v.value)];
  if (texts.some(hasControl)) throw new LineRefused('control');
  const call = args === '' ? q(scriptPath) : `${q(scriptPath)} ${args}`;
  if (!logPath) return call;
  // The log is named once, in a variable of the line: cron takes 998 bytes, and a long path written at each use
  // would use them up.
  const log = `"$${LOG_VARIABLE}"`;
  let command = '';
  if (loginPath !== '') command += `PATH=${q(loginPath)}; export PATH; `;
  for (const v of vars) {
    const name = v.name.trim();
    command += `${name}=${q(v.value)}; export ${name}; `;
  }
  command += `${LOG_VARIABLE}=${q(logPath)}; s=$(date +%s); mkdir -p "\${${LOG_VARIABLE}%/*}" && `;
  // The lock sits beside the log: a name no other account can hold first, one per log.
  if (options.flock) command += `flock -n -E ${SKIP_CODE} "$${LOG_VARIABLE}.lock" `;
  command += `${call} >> ${log} 2>&1; `;
  command += `c=$?; e=$(date +\\%s); echo "${RECORD_TAG} $e code=$c dur=$((e-s))" >> ${log}`;
  // A run the lock skipped must not trim the log under the run still writing it.
  const tmp = `"$${LOG_VARIABLE}.tmp"`;
  command += `; [ $c = ${SKIP_CODE} ] || { tail -n ${LOG_KEEP_LINES} ${log} > ${tmp} && mv ${tmp} ${log}; }`;
  if (options.once) command += ` ${ONCE_MARK}${Math.round(options.once / 1000)}`;
  const written = escapePercent(command);
  if (utf8Length(written) > CRON_COMMAND_BYTES) throw new LineRefused('long');
  return written;
}

/** The whole line: `PAUSE_PREFIX` when paused, the schedule, the command. */
function taskLine(expression: string, command: string, paused: boolean): string {
  if (hasControl(expression)) throw new LineRefused('control');
  return `${paused ? PAUSE_PREFIX : ''}${expression.trim()} ${command}`;
}

const bodyOf = (line: string): string => {
  const trimmed = line.trim();
  return trimmed.startsWith(PAUSE_PREFIX) ? trimmed.slice(PAUSE_PREFIX.length).trim() : trimmed;
};

const isPaused = (line: string): boolean => line.trim().startsWith(PAUSE_PREFIX);

function belongs(line: string, root: string, paths: readonly string[]): boolean {
  const body = bodyOf(line);
  if (body === '' || body.startsWith('#')) return false;
  const script = scriptOfCommand(body, root);
  return script !== undefined && paths.includes(script);
}

const finish = (lines: readonly string[]): string => lines.join('\n').replace(/\n+$/, '') + '\n';

/** The options for rewriting a line, keeping its login PATH and lock when the environment is unknown. */
function optionsFor(line: string, options: TaskOptions): TaskOptions {
  if (!options.keepEnv) return options;
  const command = bodyOf(line).replace(/^(@\S+|(\S+\s+){4}\S+)\s+/, '');
  return { ...options, loginPath: loginPathOfCommand(command), flock: hasLock(command) };
}

export function upsertTask(
  text: string,
  root: string,
  scriptPath: string,
  expression: string | null,
  oldPath: string = scriptPath,
  logPath: string | null = null,
  options: TaskOptions = {},
): string {
  const lines = text.split('\n');
  const paths = [scriptPath, oldPath];
  if (expression === null) return finish(lines.filter((line) => !belongs(line, root, paths)));
  const at = lines.findIndex((line) => belongs(line, root, paths));
  if (at >= 0) {
    const command = taskCommand(scriptPath, logPath, optionsFor(lines[at], options));
    lines[at] = taskLine(expression, command, isPaused(lines[at]));
    return finish(lines);
  }
  while (lines.length > 0 && lines[lines.length - 1].trim() === '') lines.pop();
  lines.push(taskLine(expression, taskCommand(scriptPath, logPath, optionsFor('', options)), false));
  return finish(lines);
}

/** Rewrites in place, as the current line for the path `to` gives, every entry it names a path for. */
function rewriteEntries(
  text: string,
  root: string,
  to: (entry: TaskEntry) => string | null,
  options: TaskOptions,
): string {
  const lines = text.split('\n');
  for (const entry of parseCrontab(text, root)) {
    const path = to(entry);
    if (path === null) continue;
    const at = lines.findIndex((line) => line.trim() === entry.raw);
    if (at < 0) continue;
    const command = taskCommand(path, logPathOf(root, path), {
      ...optionsFor(lines[at], options),
      args: entry.args,
      once: entry.once,
      vars: entry.vars,
    });
    lines[at] = taskLine(entry.expression, command, entry.paused);
  }
  return lines.join('\n');
}

export function retargetTasks(
  text: string,
  root: string,
  fromPath: string,
  toPath: string,
  options: TaskOptions = {},
): string {
  return rewriteEntries(text, root, (entry) => (entry.scriptPath === fromPath ? toPath : null), options);
}

/**
 * Every stale task (it writes its log but no run record) in the current line format, each line where it stands with
 * its own schedule, arguments and variables; two lines of one script stay two lines.
 */
export function upgradeTasks(text: string, root: string, options: TaskOptions = {}): string {
  return rewriteEntries(text, root, (entry) => (isStale(entry) ? entry.scriptPath! : null), options);
}

export const isStale = (entry: TaskEntry): boolean => isTracked(entry) && !isInstrumented(entry);

export function setTaskPaused(text: string, root: string, scriptPath: string, paused: boolean): string {
  const lines = text.split('\n').map((line) => {
    if (!belongs(line, root, [scriptPath]) || isPaused(line) === paused) return line;
    return paused ? PAUSE_PREFIX + bodyOf(line) : bodyOf(line);
  });
  return finish(lines);
}

export function dropCrontabLine(text: string, raw: string): string {
  const wanted = raw.trim();
  if (wanted === '') return text;
  const lines = text.split('\n');
  const at = lines.findIndex((line) => line.trim() === wanted);
  if (at < 0) return text;
  lines.splice(at, 1);
  return finish(lines);
}

export function removeOnceTasks(text: string, root: string, scriptPath: string): string {
  return text
    .split('\n')
    .filter((line) => {
      const body = bodyOf(line);
      return !(onceOfCommand(body) !== null && belongs(line, root, [scriptPath]));
    })
    .join('\n');
}

/** The server's wall clock of an instant: its own zone's when offsets agree, else the fixed offset. */
function serverFields(date: Date, serverOffsetMinutes: number | null): [number, number, number, number] {
  const own = -date.getTimezoneOffset();
  if (serverOffsetMinutes === null || serverOffsetMinutes === own) {
    return [date.getMinutes(), date.getHours(), date.getDate(), date.getMonth() + 1];
  }
  const wall = new Date(date.getTime() + serverOffsetMinutes * 60_000);
  return [wall.getUTCMinutes(), wall.getUTCHours(), wall.getUTCDate(), wall.getUTCMonth() + 1];
}

/** The schedule of a one-shot task on the server's clock (a line holds no year). */
export function onceExpression(date: Date, serverOffsetMinutes: number | null = null): string {
  return [...serverFields(date, serverOffsetMinutes), '*'].join(' ');
}

/** A one-shot date the line can hold: ahead of now, and less than a year ahead (the line has no year). */
export function onceDateFault(date: Date, now: number): 'past' | 'far' | null {
  if (date.getTime() <= now) return 'past';
  const limit = new Date(now);
  limit.setFullYear(limit.getFullYear() + 1);
  return date.getTime() >= limit.getTime() ? 'far' : null;
}
