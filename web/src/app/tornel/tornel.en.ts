// Tornel's English texts, key for key the French ones.
import type { SameShape } from '../core/i18n/dictionary';
import type { tornelFr } from './tornel.fr';

export const tornelEn: SameShape<typeof tornelFr> = {
  watch: {
    auto: 'automatic · code {code}',
    skipped: 'automatic · skipped (already running)',
    failedOnce: '“{name}” failed (code {code})',
    failing: '“{name}” has failed {n} runs in a row',
    noOutput: 'No output.',
    late: '“{name}” did not run',
    lateDetail: 'Expected {when}, nothing for {since}. The script is stuck, or cron did not start it.',
    lateJournal: 'missed run',
    paused: '“{name}” is paused',
    pausedDetail: 'Expected {when}, it will not run while it is suspended.',
    honoured: 'appointment kept, task removed',
    sinceMin: '{n} min',
    sinceHours: '{n} h',
    sinceDays: '{n} d',
  },
  runs: {
    full: '{n} scripts already running',
    fullDetail: 'The server limits the channels of a session. Stop one before starting another.',
    started: 'started',
    rehearsal: 'rehearsal',
    stopped: 'stopped',
    code: 'code {code}',
    failed: '“{name}” failed (code {code})',
    rehearsalFailed: 'The rehearsal of “{name}” failed (code {code})',
    refused: 'The server refuses to execute it (permissions, or a file system mounted noexec).',
  },
  line: {
    control: 'A control character (line feed, tab…) would make cron read another line: nothing was written.',
    args: 'These arguments hold a character runs refuse ($ & ( ) ; < > ` | or a line feed): nothing was written.',
    comment: 'An argument starts with “#”: the shell would read the rest as a comment. Put it in quotes.',
    backslash: 'The arguments end with “\\”: cron would read the line differently. Nothing was written.',
    long: 'This line is longer than Debian’s crontab takes (998 bytes of command): nothing was written.',
    tooBig: 'The crontab would pass 65,535 bytes and could no longer be read back whole: nothing was written.',
  },
};
