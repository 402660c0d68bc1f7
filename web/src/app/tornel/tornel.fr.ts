// Tornel's French texts, under tornel in the dictionary.
export const tornelFr = {
  watch: {
    auto: 'automatique · code {code}',
    skipped: 'automatique · sauté (déjà en cours)',
    failedOnce: '« {name} » a échoué (code {code})',
    failing: '« {name} » échoue depuis {n} passages',
    noOutput: 'Sans sortie.',
    late: '« {name} » n’est pas passée',
    lateDetail: 'Attendue {when}, rien depuis {since}. Script bloqué, ou cron qui ne l’a pas lancée.',
    lateJournal: 'passage manqué',
    paused: '« {name} » est en pause',
    pausedDetail: 'Attendue {when}, elle ne passera pas tant qu’elle est suspendue.',
    honoured: 'rendez-vous honoré, tâche retirée',
    sinceMin: '{n} min',
    sinceHours: '{n} h',
    sinceDays: '{n} j',
  },
  runs: {
    full: 'Déjà {n} scripts en cours',
    fullDetail: 'Le serveur limite le nombre de canaux d’une session. Arrête-en un avant d’en lancer un autre.',
    started: 'lancé',
    rehearsal: 'répétition',
    stopped: 'arrêté',
    code: 'code {code}',
    failed: '« {name} » a échoué (code {code})',
    rehearsalFailed: 'La répétition de « {name} » a échoué (code {code})',
    refused: 'Le serveur refuse de l’exécuter (droits, ou système de fichiers monté noexec).',
  },
  line: {
    control:
      'Un caractère de contrôle (saut de ligne, tabulation…) ferait lire à cron une autre ligne : rien n’a été écrit.',
    args: 'Ces arguments contiennent un caractère que l’exécution refuse ($ & ( ) ; < > ` | ou un saut de ligne) : rien n’a été écrit.',
    comment:
      'Un argument commence par « # » : le shell lirait la suite comme un commentaire. Mettez-le entre guillemets.',
    backslash: 'Les arguments finissent par « \\ » : cron lirait la ligne autrement. Rien n’a été écrit.',
    long: 'Cette ligne dépasse ce que la crontab de Debian accepte (998 octets de commande) : rien n’a été écrit.',
    tooBig: 'La crontab dépasserait 65 535 octets et ne pourrait plus être relue en entier : rien n’a été écrit.',
  },
};
