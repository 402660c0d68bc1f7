// Velmar's own release history, newest first, in French; the English overlay is its own chunk (release-notes.en.ts).
export type NoteKind = 'new' | 'better' | 'fixed';

export interface ReleaseNote {
  readonly kind: NoteKind;
  readonly text: string;
  /** How to try it. */
  readonly how?: string;
}

export interface ReleaseEntry {
  readonly version: string;
  readonly date: string;
  readonly title: string;
  /** A picture under "assets/cover/"; none of ours has one yet, so each gets a drawn cover. */
  readonly cover?: string;
  readonly still?: string;
  readonly before?: string;
  readonly next?: string;
  readonly notes: readonly ReleaseNote[];
}

/** The English words of one entry; notes match the French ones by position. */
export interface ReleaseOverlay {
  readonly title?: string;
  readonly before?: string;
  readonly next?: string;
  readonly notes: readonly { readonly text: string; readonly how?: string }[];
}

export const RELEASE_NOTES: readonly ReleaseEntry[] = [
  {
    version: '1.4.0',
    date: '2026-12-16',
    title: 'Mises à jour signées',
    notes: [
      {
        kind: 'new',
        text: 'Velmar se met à jour tout seul : chaque version est signée, et rien ne s’installe sans une signature valide.',
        how: 'Réglages → Mises à jour → « Vérifier les mises à jour ».',
      },
      {
        kind: 'new',
        text: 'Signaler un bug, proposer une idée ou poser une question sans quitter le programme.',
        how: 'Réglages → À propos → « Signaler quelque chose… ».',
      },
      {
        kind: 'new',
        text: 'Cette fiche : les nouveautés de chaque version, une fois après la mise à jour.',
        how: 'Ctrl+Maj+W la rouvre.',
      },
      { kind: 'better', text: 'Le journal d’installation garde chaque étape d’une mise à jour.' },
      { kind: 'fixed', text: 'Après une mise à jour, le redémarrage lance bien la nouvelle version.' },
    ],
  },
  {
    version: '1.3.0',
    date: '2026-12-16',
    title: 'Tornel',
    before: 'Cette version vient des retours de celles et ceux qui gardent des serveurs la nuit.',
    next: 'La suite : des mises à jour signées, et un moyen de nous écrire depuis le programme.',
    notes: [
      {
        kind: 'new',
        text: 'Tornel : les tâches planifiées du serveur, leurs dernières exécutions et leurs échecs, sur un écran à part.',
        how: 'Ctrl+Maj+D bascule entre l’explorateur et Tornel.',
      },
      { kind: 'new', text: 'Des scripts rangés par catégories, lancés d’un clic, avec leur console.' },
      {
        kind: 'better',
        text: 'La palette de commandes cherche aussi dans les fichiers du dossier affiché.',
        how: 'Ctrl+K.',
      },
      { kind: 'fixed', text: 'Une ligne de crontab illisible n’empêche plus de lire les autres.' },
    ],
  },
  {
    version: '1.2.0',
    date: '2026-12-15',
    title: 'Le terminal',
    notes: [
      { kind: 'new', text: 'Un terminal dans la fenêtre, sur la même connexion SSH.' },
      {
        kind: 'new',
        text: 'La recherche dans les fichiers du serveur, en profondeur.',
        how: 'Ctrl+Maj+F depuis l’explorateur.',
      },
      { kind: 'better', text: 'Les transferts SFTP vont plus vite, sur plusieurs canaux à la fois.' },
      { kind: 'fixed', text: 'Un transfert annulé ne laisse plus de fichier à moitié écrit.' },
    ],
  },
  {
    version: '1.1.0',
    date: '2026-12-15',
    title: 'Plusieurs fenêtres',
    notes: [
      {
        kind: 'new',
        text: 'Plusieurs fenêtres, plusieurs onglets, deux sessions côte à côte.',
        how: 'Ctrl+N ouvre une fenêtre, Ctrl+T un onglet.',
      },
      { kind: 'better', text: 'Les profils gardent leurs secrets dans le trousseau du système.' },
    ],
  },
  {
    version: '1.0.0',
    date: '2026-12-15',
    title: 'Premier départ',
    notes: [
      { kind: 'new', text: 'Un explorateur SFTP et FTP à deux panneaux, local et serveur.' },
      { kind: 'new', text: 'Les profils de serveurs, leurs badges et leurs garde-fous.' },
    ],
  },
];
