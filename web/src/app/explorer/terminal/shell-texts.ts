// Every text the pane types into a remote shell, built purely: the hooks that make the shell report its prompts,
// commands and folder, the prompt looks, the hidden lines that erase their own echo and the carrier that fetches a
// long text from the page. Also the decoders for what the shell reports back.
import type { PromptSegment, TerminalPrompt, TerminalPromptShape } from '../../core/settings/settings-record';
import { PROMPT_SEGMENTS } from '../../core/settings/settings-record';

export type ShellKind = 'bash' | 'zsh';

/** Shell text written as is: backslashes stay, and "$\{" stands for the shell's own "${" (a template would read it). */
const sh = (parts: TemplateStringsArray, ...values: unknown[]) => String.raw(parts, ...values).replaceAll('$\\{', '${');

/** The OSC code of the carrier's "go" marker. */
export const CARRIER_OSC = 6973;
export const CD_ROWS = 5;
export const CARRIER_ROWS = 8;

/** bash for bash and sh, zsh for zsh, nothing for any other login shell (no hooks, no prompt). */
export function shellKind(loginShell: string): ShellKind | null {
  const name = loginShell.trim().split('/').pop() ?? '';
  if (name === 'zsh') return 'zsh';
  if (name === 'bash' || name === 'sh') return 'bash';
  return null;
}

// $PWD goes out with "%" written "%25": the page URI-decodes the folder, so a literal "%20" must survive.
const ZSH_HOOKS = sh`[ -n "$_VELMAR_SI" ] || { _VELMAR_SI=1; _velmar_pre(){ local e=$?; printf '\033]133;D;%s\007\033]7;file://%s%s\007\033]133;A\007' "$e" "$\{HOST:-}" "$\{PWD//\%/%25}"; (( $+functions[_velmar_ps] )) && _velmar_ps "$e"; return $e; }; _velmar_exec(){ printf '\033]133;C\007'; }; precmd_functions=(_velmar_pre $precmd_functions); preexec_functions=(_velmar_exec $preexec_functions); }`;
const BASH_HOOKS = sh`[ -n "$_VELMAR_SI" ] || { _VELMAR_SI=1; _velmar_pre(){ local e=$?; printf '\033]133;D;%s\007\033]7;file://%s%s\007\033]133;A\007' "$e" "$\{HOSTNAME:-}" "$\{PWD//\%/%25}"; declare -F _velmar_ps >/dev/null && _velmar_ps "$e"; return $e; }; PROMPT_COMMAND="_velmar_pre$\{PROMPT_COMMAND:+;$PROMPT_COMMAND}"; PS0="$(printf '\033]133;C\007')$\{PS0:-}"; }`;

/** The hook line for a login shell, or null when the shell is not one the hooks suit. */
export function hooksFor(loginShell: string): string | null {
  const kind = shellKind(loginShell);
  return kind === 'zsh' ? ZSH_HOOKS : kind === 'bash' ? BASH_HOOKS : null;
}

export interface PromptLook {
  mode: TerminalPrompt;
  shape: TerminalPromptShape;
  segments: readonly PromptSegment[];
}

interface PromptDialect {
  variable: string;
  /** A colour escape wrapped so the line editor counts it as zero-width. */
  wrap(code: string): string;
  escapes: Record<'host' | 'user' | 'path' | 'time', string>;
  promptChar: string;
  restore: string;
}

const DIALECTS: Record<ShellKind, PromptDialect> = {
  bash: {
    variable: 'PS1',
    wrap: (code) => sh`\[$\{E}[${code}m\]`,
    escapes: { host: sh`\h`, user: sh`\u`, path: sh`\w`, time: sh`\A` },
    promptChar: sh`\\\$`,
    restore: sh`unset -f _velmar_ps; [ -n "$\{_VELMAR_PS_SET:-}" ] && PS1=$_VELMAR_PS_ORIG`,
  },
  zsh: {
    variable: 'PROMPT',
    wrap: (code) => sh`%{$\{E}[${code}m%}`,
    escapes: { host: '%m', user: '%n', path: '%~', time: '%T' },
    promptChar: '%#',
    restore: sh`unfunction _velmar_ps 2>/dev/null; [ -n "$\{_VELMAR_PS_SET:-}" ] && PROMPT=$_VELMAR_PS_ORIG`,
  },
};

const SEGMENT_COLOURS: Record<'host' | 'user' | 'path' | 'time', string> = {
  host: '0 15',
  user: '4 0',
  path: '8 15',
  time: '0 7',
};

// Drawn by the terminal's own font, in the shell's prompt.
const BULLET = '\u25CF';
const CROSS = '\u2717';
const GIT_SEGMENT = sh`b=$(git symbolic-ref --short -q HEAD 2>/dev/null || git rev-parse --short -q HEAD 2>/dev/null); [ -n "$b" ] && { b=$\{b//[!A-Za-z0-9._\/+-]/_}; _velmar_sg 2 0 "${BULLET} $b"; }`;
const CODE_SEGMENT = sh`[ "$e" != 0 ] && _velmar_sg 1 0 "${CROSS} $e"`;
const ARROW = '\uE0B0';

function shapeParts(shape: TerminalPromptShape, wrap: (code: string) => string): { body: string; closing: string } {
  const segment = `P="$P${wrap('48;5;$1;38;5;$2')} $3 `;
  switch (shape) {
    case 'flat':
      return { body: `${segment}"`, closing: `P="$P${wrap('0')} "` };
    case 'round':
      return { body: `${segment}${wrap('0')} "`, closing: ':' };
    case 'arrow':
      return {
        body: `[ -n "$l" ] && P="$P${wrap('48;5;$1;38;5;${l}')}${ARROW}"; ${segment}"; l=$1`,
        closing: `[ -n "$l" ] && P="$P${wrap('0;38;5;${l}')}${ARROW}"; P="$P${wrap('0')} "`,
      };
  }
}

/** The prompt line for a login shell and a look, or null for a shell without hooks. */
export function promptFor(loginShell: string, look: PromptLook): string | null {
  const kind = shellKind(loginShell);
  if (kind === null) return null;
  const d = DIALECTS[kind];
  if (look.mode === 'shell') return d.restore;
  const save = `[ -n "\${_VELMAR_PS_SET:-}" ] || { _VELMAR_PS_SET=1; _VELMAR_PS_ORIG=$${d.variable}; }`;
  if (look.mode === 'short') {
    return (
      `${save}; _velmar_ps(){ local e=$1 E=$'\\e'; P="${d.wrap('34')}${d.escapes.path}${d.wrap('0')}"; ` +
      `[ "$e" != 0 ] && P="$P ${d.wrap('31')}${CROSS} $e${d.wrap('0')}"; ${d.variable}="$P ${d.promptChar} "; }`
    );
  }
  const { body, closing } = shapeParts(look.shape, d.wrap);
  const segments = PROMPT_SEGMENTS.filter((name) => look.segments.includes(name)).map((name) => {
    if (name === 'git') return GIT_SEGMENT;
    if (name === 'code') return CODE_SEGMENT;
    return `_velmar_sg ${SEGMENT_COLOURS[name]} "${d.escapes[name]}"`;
  });
  return (
    `${save}; _velmar_sg(){ ${body}; }; _velmar_ps(){ local e=$1 E=$'\\e' P= l= b=; ` +
    `${segments.map((text) => `${text}; `).join('')}${closing}; ${d.variable}="$P"; }`
  );
}

/** A text the tty line editor would act on: a control character in it could cut, interrupt or end the line. */
export function hasControl(text: string): boolean {
  return /[\u0000-\u001f\u007f]/.test(text);
}

export function quoteForShell(text: string): string {
  return `'${text.replaceAll("'", String.raw`'\''`)}'`;
}

/** The command that changes folder and lets the erasing printf run only when it succeeded. */
export function cdCommand(path: string): string {
  return `cd ${quoteForShell(path)} &&`;
}

/** Where the cursor sits and how wide the screen is, so a hidden line knows how many rows its echo takes. */
export interface LineSpot {
  cursorX: number;
  cols: number;
}

/** A line that erases its own echo (at most `maxRows` rows) before running the rest. */
export function hiddenLine(command: string, maxRows: number, spot: LineSpot, suffix = ''): string {
  const glue = command.endsWith('&&') ? '' : ';';
  const build = (rows: number) => ` ${command}${glue} printf '\\033[${rows}A\\033[J'${suffix}`;
  const width = Math.max(spot.cols, 1);
  let rows = 1;
  for (let pass = 0; pass < 2; pass++) {
    rows = Math.min(maxRows, Math.floor((spot.cursorX + [...build(rows)].length) / width) + 1);
  }
  return `${build(rows)}\n`;
}

/** The marker the carrier prints once echo is off; only output holding this exact token counts. */
export function goMarker(token: string): string {
  return `\u001b]${CARRIER_OSC};go;${token}\u0007`;
}

/** The carrier: echo off, ask the page for the text with the token, read one line, restore the tty, run it. */
export function carrierLine(token: string, spot: LineSpot): string {
  const head =
    `_velmar_tty=$(stty -g 2>/dev/null); stty -echo -icanon min 1 time 0 2>/dev/null; ` +
    `printf '\\033]${CARRIER_OSC};go;${token}\\007'; IFS= read -r _velmar_in; [ -n "$_velmar_tty" ] && stty "$_velmar_tty"`;
  return hiddenLine(head, CARRIER_ROWS, spot, '; eval "$_velmar_in"; unset _velmar_in _velmar_tty');
}

/** The equipment: hooks, then the prompt, then the folder to reach, as one line for the carrier. */
export function equipmentLine(hooks: string, prompt: string | null, folder: string | null): string {
  const parts = [hooks];
  if (prompt !== null) parts.push(prompt);
  if (folder !== null) parts.push(`cd -- ${quoteForShell(folder)}`);
  return parts.join('; ');
}

/** The folder of an OSC 7 report ("file://host/path", the path URI-encoded), or null for anything else. */
export function folderOfReport(data: string): string | null {
  if (!data.startsWith('file://')) return null;
  const slash = data.indexOf('/', 7);
  if (slash < 0) return null;
  const raw = data.slice(slash);
  try {
    return decodeURIComponent(raw);
  } catch {
    return raw;
  }
}

/** The exit code of an OSC 133 "D;code" report; none (not a number) counts as 0. */
export function exitCodeOf(data: string): number {
  const code = Number.parseInt(data.slice(2), 10);
  return Number.isNaN(code) ? 0 : code;
}

/** Milliseconds below one second, else seconds with one decimal (a comma in French). */
export function durationText(ms: number, french: boolean): string {
  if (ms < 1000) return `${Math.round(ms)} ms`;
  const seconds = (ms / 1000).toFixed(1);
  return `${french ? seconds.replace('.', ',') : seconds} s`;
}

export const FILE_LINE = /((?:\.{1,2}\/|\/)?[\w@.+-]+(?:\/[\w@.+-]+)*\.[A-Za-z0-9]{1,10}):(\d+)(?::\d+)?/g;

export interface FileLineLink {
  start: number;
  end: number;
  path: string;
  line: number;
}

/** The "path.ext:line" references on a row, leaving out those inside a URL. */
export function fileLineLinks(row: string): FileLineLink[] {
  const links: FileLineLink[] = [];
  for (const match of row.matchAll(FILE_LINE)) {
    const start = match.index;
    // The match may begin on the second slash of "://" itself.
    if (/[A-Za-z][\w+.-]*:\/\//.test(row.slice(0, start + 1))) continue;
    links.push({ start, end: start + match[0].length, path: match[1], line: Number(match[2]) });
  }
  return links;
}

/** The file a reference names: relative ones sit in the shell's folder (else the explorer's). */
export function referencedFile(path: string, shellFolder: string | null, explorerFolder: string): string {
  if (path.startsWith('/')) return path;
  const base = (shellFolder ?? explorerFolder).replace(/\/+$/, '');
  return `${base}/${path.replace(/^\.\//, '')}`;
}
