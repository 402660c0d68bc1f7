import { describe, expect, it } from 'vitest';
import {
  carrierLine,
  cdCommand,
  durationText,
  equipmentLine,
  exitCodeOf,
  fileLineLinks,
  folderOfReport,
  hasControl,
  hiddenLine,
  hooksFor,
  promptFor,
  referencedFile,
  shellKind,
} from './shell-texts';

/** Shell text as written; "$\\{" stands for the shell's "${". */
const sh = (parts: TemplateStringsArray) => parts.raw.join('').replaceAll('$\\{', '${');

const ALL = ['host', 'user', 'path', 'git', 'code', 'time'] as const;
const SAVE_BASH = sh`[ -n "$\{_VELMAR_PS_SET:-}" ] || { _VELMAR_PS_SET=1; _VELMAR_PS_ORIG=$PS1; }`;
const SAVE_ZSH = sh`[ -n "$\{_VELMAR_PS_SET:-}" ] || { _VELMAR_PS_SET=1; _VELMAR_PS_ORIG=$PROMPT; }`;
const GIT = sh`b=$(git symbolic-ref --short -q HEAD 2>/dev/null || git rev-parse --short -q HEAD 2>/dev/null); [ -n "$b" ] && { b=$\{b//[!A-Za-z0-9._\/+-]/_}; _velmar_sg 2 0 "● $b"; }`;
const CODE = sh`[ "$e" != 0 ] && _velmar_sg 1 0 "✗ $e"`;

describe('shell kinds and hooks', () => {
  it.each([
    ['/bin/bash', 'bash'],
    [' /usr/bin/zsh\n', 'zsh'],
    ['/bin/sh', 'bash'],
    ['/bin/mksh', null],
    ['/usr/bin/fish', null],
    ['', null],
  ])('%j is %s', (login, kind) => {
    expect(shellKind(login)).toBe(kind);
    expect(hooksFor(login) === null).toBe(kind === null);
  });

  it('writes the bash hooks byte for byte, the folder with "%" as "%25"', () => {
    expect(hooksFor('/bin/bash')).toBe(
      sh`[ -n "$_VELMAR_SI" ] || { _VELMAR_SI=1; _velmar_pre(){ local e=$?; printf '\033]133;D;%s\007\033]7;file://%s%s\007\033]133;A\007' "$e" "$\{HOSTNAME:-}" "$\{PWD//\%/%25}"; declare -F _velmar_ps >/dev/null && _velmar_ps "$e"; return $e; }; PROMPT_COMMAND="_velmar_pre$\{PROMPT_COMMAND:+;$PROMPT_COMMAND}"; PS0="$(printf '\033]133;C\007')$\{PS0:-}"; }`,
    );
  });

  it('writes the zsh hooks byte for byte', () => {
    expect(hooksFor('/bin/zsh')).toBe(
      sh`[ -n "$_VELMAR_SI" ] || { _VELMAR_SI=1; _velmar_pre(){ local e=$?; printf '\033]133;D;%s\007\033]7;file://%s%s\007\033]133;A\007' "$e" "$\{HOST:-}" "$\{PWD//\%/%25}"; (( $+functions[_velmar_ps] )) && _velmar_ps "$e"; return $e; }; _velmar_exec(){ printf '\033]133;C\007'; }; precmd_functions=(_velmar_pre $precmd_functions); preexec_functions=(_velmar_exec $preexec_functions); }`,
    );
  });
});

describe('prompt texts', () => {
  it.each([
    ['/bin/bash', sh`unset -f _velmar_ps; [ -n "$\{_VELMAR_PS_SET:-}" ] && PS1=$_VELMAR_PS_ORIG`],
    ['/bin/zsh', sh`unfunction _velmar_ps 2>/dev/null; [ -n "$\{_VELMAR_PS_SET:-}" ] && PROMPT=$_VELMAR_PS_ORIG`],
  ])('"shell" restores the original prompt of %s', (login, text) => {
    expect(promptFor(login, { mode: 'shell', shape: 'flat', segments: ALL })).toBe(text);
  });

  it.each([
    [
      '/bin/bash',
      SAVE_BASH +
        sh`; _velmar_ps(){ local e=$1 E=$'\e'; P="\[$\{E}[34m\]\w\[$\{E}[0m\]"; [ "$e" != 0 ] && P="$P \[$\{E}[31m\]✗ $e\[$\{E}[0m\]"; PS1="$P \\\$ "; }`,
    ],
    [
      '/bin/zsh',
      SAVE_ZSH +
        sh`; _velmar_ps(){ local e=$1 E=$'\e'; P="%{$\{E}[34m%}%~%{$\{E}[0m%}"; [ "$e" != 0 ] && P="$P %{$\{E}[31m%}✗ $e%{$\{E}[0m%}"; PROMPT="$P %# "; }`,
    ],
  ])('"short" for %s', (login, text) => {
    expect(promptFor(login, { mode: 'short', shape: 'arrow', segments: [] })).toBe(text);
  });

  it('"blocks", flat, every segment, bash: the complete line', () => {
    expect(promptFor('/bin/bash', { mode: 'blocks', shape: 'flat', segments: ALL })).toBe(
      sh`[ -n "$\{_VELMAR_PS_SET:-}" ] || { _VELMAR_PS_SET=1; _VELMAR_PS_ORIG=$PS1; }; _velmar_sg(){ P="$P\[$\{E}[48;5;$1;38;5;$2m\] $3 "; }; _velmar_ps(){ local e=$1 E=$'\e' P= l= b=; _velmar_sg 0 15 "\h"; _velmar_sg 4 0 "\u"; _velmar_sg 8 15 "\w"; b=$(git symbolic-ref --short -q HEAD 2>/dev/null || git rev-parse --short -q HEAD 2>/dev/null); [ -n "$b" ] && { b=$\{b//[!A-Za-z0-9._\/+-]/_}; _velmar_sg 2 0 "● $b"; }; [ "$e" != 0 ] && _velmar_sg 1 0 "✗ $e"; _velmar_sg 0 7 "\A"; P="$P\[$\{E}[0m\] "; PS1="$P"; }`,
    );
  });

  const E0B0 = '\uE0B0';
  it.each([
    [
      '/bin/bash',
      'round',
      ['time', 'path'],
      SAVE_BASH +
        sh`; _velmar_sg(){ P="$P\[$\{E}[48;5;$1;38;5;$2m\] $3 \[$\{E}[0m\] "; }; _velmar_ps(){ local e=$1 E=$'\e' P= l= b=; _velmar_sg 8 15 "\w"; _velmar_sg 0 7 "\A"; :; PS1="$P"; }`,
    ],
    [
      '/bin/bash',
      'arrow',
      ['user'],
      SAVE_BASH +
        sh`; _velmar_sg(){ [ -n "$l" ] && P="$P\[$\{E}[48;5;$1;38;5;$\{l}m\]` +
        E0B0 +
        sh`"; P="$P\[$\{E}[48;5;$1;38;5;$2m\] $3 "; l=$1; }; _velmar_ps(){ local e=$1 E=$'\e' P= l= b=; _velmar_sg 4 0 "\u"; [ -n "$l" ] && P="$P\[$\{E}[0;38;5;$\{l}m\]` +
        E0B0 +
        sh`"; P="$P\[$\{E}[0m\] "; PS1="$P"; }`,
    ],
    [
      '/usr/bin/zsh',
      'flat',
      ['code', 'git', 'host', 'user', 'path', 'time'],
      SAVE_ZSH +
        sh`; _velmar_sg(){ P="$P%{$\{E}[48;5;$1;38;5;$2m%} $3 "; }; _velmar_ps(){ local e=$1 E=$'\e' P= l= b=; _velmar_sg 0 15 "%m"; _velmar_sg 4 0 "%n"; _velmar_sg 8 15 "%~"; ` +
        GIT +
        '; ' +
        CODE +
        '; ' +
        sh`_velmar_sg 0 7 "%T"; P="$P%{$\{E}[0m%} "; PROMPT="$P"; }`,
    ],
    [
      '/usr/bin/zsh',
      'round',
      [],
      SAVE_ZSH +
        sh`; _velmar_sg(){ P="$P%{$\{E}[48;5;$1;38;5;$2m%} $3 %{$\{E}[0m%} "; }; _velmar_ps(){ local e=$1 E=$'\e' P= l= b=; :; PROMPT="$P"; }`,
    ],
  ] as const)('"blocks" for %s, %s, %j (segments in their fixed order)', (login, shape, segments, text) => {
    expect(promptFor(login, { mode: 'blocks', shape, segments })).toBe(text);
  });

  it('has no prompt for a shell without hooks', () => {
    expect(promptFor('/bin/mksh', { mode: 'short', shape: 'flat', segments: ALL })).toBeNull();
  });
});

describe('hidden lines and the carrier', () => {
  it('erases one row for a short cd line', () => {
    expect(hiddenLine(cdCommand('/srv/www'), 5, { cursorX: 2, cols: 80 })).toBe(
      " cd '/srv/www' && printf '\\033[1A\\033[J'\n",
    );
  });

  it('quotes single quotes the shell way', () => {
    expect(cdCommand("/srv/l'été")).toBe(sh`cd '/srv/l'\''été' &&`);
  });

  it.each([
    // The echo of this 35-character line from column 0 on 20 columns takes two rows.
    [0, 20, 2],
    [39, 20, 4],
    [90, 20, 5],
    [0, 200, 1],
    [0, 1, 5],
  ])('counts the rows of the echo from column %i on %i columns: %i', (cursorX, cols, rows) => {
    const line = hiddenLine(cdCommand('/a'), 5, { cursorX, cols });
    expect(line).toBe(` cd '/a' && printf '\\033[${rows}A\\033[J'\n`);
  });

  it('glues a command that does not end with && with a semicolon and keeps the suffix', () => {
    expect(hiddenLine('x', 8, { cursorX: 0, cols: 80 }, '; y')).toBe(" x; printf '\\033[1A\\033[J'; y\n");
  });

  it('writes the carrier with its token, erasing at most 8 rows', () => {
    expect(carrierLine('f00d', { cursorX: 0, cols: 500 })).toBe(
      sh` _velmar_tty=$(stty -g 2>/dev/null); stty -echo -icanon min 1 time 0 2>/dev/null; printf '\033]6973;go;f00d\007'; IFS= read -r _velmar_in; [ -n "$_velmar_tty" ] && stty "$_velmar_tty"; printf '\033[1A\033[J'; eval "$_velmar_in"; unset _velmar_in _velmar_tty` +
        '\n',
    );
    expect(carrierLine('f00d', { cursorX: 0, cols: 10 })).toContain(sh`printf '\033[8A\033[J'`);
  });

  it('joins hooks, prompt and folder with "; "', () => {
    expect(equipmentLine('H', 'P', "/a b'c")).toBe(sh`H; P; cd -- '/a b'\''c'`);
    expect(equipmentLine('H', null, null)).toBe('H');
  });

  it.each([
    ['/srv/plain', false],
    ['/srv/with space/é', false],
    ['/srv/\u0003touch pwned', true],
    ['/srv/a\nb', true],
    ['/srv/\u001b[A', true],
    ['/srv/\u007f', true],
    ['/srv/\u0015', true],
  ])('%j holds a control character: %s', (path, control) => {
    expect(hasControl(path)).toBe(control);
  });
});

describe('what the shell reports', () => {
  it.each([
    ['file://host/srv/www', '/srv/www'],
    ['file:///srv/www', '/srv/www'],
    ['file://host/srv/a%20b', '/srv/a b'],
    ['file://host/srv/a%2520b', '/srv/a%20b'],
    ['file://host/srv/l%27%C3%A9t%C3%A9', "/srv/l'été"],
    ['file://host/srv/été', '/srv/été'],
    ['file://host/bad%E0%A4', '/bad%E0%A4'],
    ['file://host', null],
    ['http://host/srv', null],
  ])('folder of %j is %j', (data, folder) => {
    expect(folderOfReport(data)).toBe(folder);
  });

  it.each([
    ['D;0', 0],
    ['D;2', 2],
    ['D;130', 130],
    ['D;', 0],
    ['D', 0],
    ['D;x', 0],
  ])('exit code of %j is %i', (data, code) => {
    expect(exitCodeOf(data)).toBe(code);
  });

  it.each([
    [0, true, '0 ms'],
    [412.4, true, '412 ms'],
    [1500, true, '1,5 s'],
    [1500, false, '1.5 s'],
    [62_340, true, '62,3 s'],
  ])('%f ms reads %j (French: %s)', (ms, french, text) => {
    expect(durationText(ms, french as boolean)).toBe(text);
  });
});

describe('file:line references', () => {
  it.each([
    ['src/main.cpp:42: error', [['src/main.cpp', 42]]],
    [
      '  ./a/b.ts:7:3 warning and /etc/x.conf:1',
      [
        ['./a/b.ts', 7],
        ['/etc/x.conf', 1],
      ],
    ],
    ['see https://example.org/file.js:12 there', []],
    ['no line number.txt here', []],
  ])('%j', (row, expected) => {
    expect(fileLineLinks(row).map((link) => [link.path, link.line])).toEqual(expected);
  });

  it('places relative references in the shell folder, else the explorer one', () => {
    expect(referencedFile('./a.ts', '/srv/app/', '/home')).toBe('/srv/app/a.ts');
    expect(referencedFile('a.ts', null, '/home')).toBe('/home/a.ts');
    expect(referencedFile('/etc/x.conf', '/srv', '/home')).toBe('/etc/x.conf');
    expect(referencedFile('a.ts', '/', '/home')).toBe('/a.ts');
  });
});
