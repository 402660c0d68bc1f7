// The core's French texts: what the window's own pieces (settings, toasts, dialogs, errors) show. The areas bring
// their own; the window's full dictionary is composed above every area.
import type { DictionaryTree } from './dictionary';

export const coreFr = {
  common: {
    loading: 'Chargement…',
    name: 'Nom',
    buttons: {
      cancel: 'Annuler',
      close: 'Fermer',
      confirm: 'Confirmer',
      validate: 'Valider',
      save: 'Enregistrer',
      add: 'Ajouter',
      understood: 'Compris',
    },
    storageFull: 'Stockage local plein : les derniers changements n’ont pas pu être enregistrés.',
  },
  shortcuts: {
    closeTab: 'Fermer l’onglet',
    groups: {
      application: 'Application',
    },
    settings: 'Réglages',
    toggleTornel: 'Basculer entre Velmar et Tornel',
    none: 'Aucun raccourci dans ce contexte.',
  },
  app: {
    updateTitle: 'Mise à jour',
    updateReady: 'Velmar {version} est prête',
    updateReadyPlain: 'Une mise à jour est prête',
    updateDetail: 'Installation signée, redémarre en quelques secondes',
    install: 'Installer',
    newTab: 'Nouvel onglet',
    openSettings: 'Ouvrir les réglages',
  },
  settingsPanel: {
    title: 'Réglages',
    sections: 'Sections des réglages',
    close: 'Fermer les réglages',
    versionHint: 'Le clavier ouvre parfois des portes.',
    designSoon: 'Le mode design n’est pas encore disponible.',
    tabs: {
      design: 'Design',
      files: 'Fichiers',
      connection: 'Connexion',
      shortcuts: 'Raccourcis',
      data: 'Données',
      modules: 'Modules',
      updates: 'Mises à jour',
      about: 'À propos',
    },
    hidden: {
      name: 'Fichiers cachés',
      desc: 'Afficher les noms qui commencent par un point.',
    },
    verify: {
      name: 'Vérifier les transferts',
      desc: 'Comparer l’empreinte SHA-256 des deux côtés après chaque transfert SFTP.',
      aria: 'Vérifier les transferts SFTP par SHA-256',
    },
    parallel: {
      name: 'Transferts simultanés',
      desc: 'Nombre de fichiers transférés en même temps en SFTP, de 1 à 8.',
    },
    notify: {
      name: 'Notifications système',
      desc: 'Prévenir par le système des échecs de tâches planifiées quand la fenêtre est en arrière-plan.',
      aria: 'Notifications système',
    },
    format: {
      name: 'Formater à l’enregistrement',
      desc: 'Mettre le code en forme avant d’enregistrer un fichier distant.',
      aria: 'Formater le code à l’enregistrement',
    },
    askDownload: {
      name: 'Demander où télécharger',
      desc: 'Choisir le dossier de destination à chaque téléchargement.',
    },
    trash: {
      name: 'Purge de la corbeille',
      desc: 'Jours avant que la corbeille distante oublie ce qu’elle garde (0 = jamais).',
      aria: 'Jours avant la purge de la corbeille distante',
    },
    localHome: {
      name: 'Dossier local de départ',
      desc: 'Dossier ouvert par le panneau local au démarrage ; vide, le dossier personnel.',
      placeholder: 'Dossier personnel',
      missing: "Ce dossier n'existe pas : le panneau s'ouvrira sur le dossier personnel.",
    },
    editor: {
      name: 'Éditeur externe',
      desc: 'Application qui ouvre les fichiers distants à modifier ; vide, celle du système.',
      placeholder: 'Application par défaut du système',
    },
    idle: {
      name: 'Fermeture après inactivité',
      desc: 'Minutes sans activité avant de fermer une connexion, 240 au plus (0 = jamais).',
      aria: 'Minutes d’inactivité avant la fermeture d’une connexion',
    },
    data: {
      title: 'Exporter la configuration',
      desc: 'Écrit l’apparence, la disposition, les réglages et les profils dans un fichier JSON du dossier Téléchargements.',
      export: 'Exporter',
      exporting: 'Export en cours…',
      exportedIn: 'Exporté dans',
      leftOut:
        'Aucun secret n’y figure : mots de passe et passphrases restent dans le trousseau du système, et les valeurs des variables d’environnement des scripts sont vidées. Ce fichier ne se réimporte pas.',
    },
    modules: {
      notYet: 'Les modules ne sont pas encore disponibles dans cette version.',
    },
    updates: {
      installed: 'Version installée',
      installedBadge: 'installée',
      check: 'Vérifier les mises à jour',
      checking: 'Vérification en cours…',
      upToDate: 'Velmar est à jour.',
      available: 'Version {version} disponible :',
      availableNote: "l'installation vérifie la signature avant d'appliquer quoi que ce soit.",
      notes: 'Nouveautés',
      install: 'Installer et redémarrer',
      downloading: 'Téléchargement…',
      ready: 'Installée, redémarrage…',
      log: 'Journal d’installation',
    },
    about: {
      system: 'Système : {os}',
      version: 'Version {version}',
    },
  },
  settings: {
    language: {
      name: 'Langue',
      desc: 'Langue de l’interface.',
    },
    french: 'Français',
    english: 'English',
  },
  changelog: {
    group: {
      new: '{count} nouveauté',
      newMany: '{count} nouveautés',
    },
  },
  errors: {
    sftp_only_write_text: 'Écriture de fichier disponible en SFTP uniquement.',
    sftp_only_create_file: 'Création de fichier disponible en SFTP uniquement.',
    sftp_only_system_stats: 'Stats système disponibles en SFTP uniquement.',
    sftp_only_disk_usage: 'Analyse disque disponible en SFTP uniquement.',
    sftp_only_sudo: 'Élévation disponible en SFTP uniquement.',
    sftp_only_checksum: 'Empreinte disponible en SFTP uniquement.',
    sftp_only_preview: 'Aperçu d’image disponible en SFTP uniquement.',
    sftp_only_trash: 'Corbeille disponible en SFTP uniquement.',
    sftp_only_git: 'Git disponible en SSH uniquement.',
    read_dir: 'Lecture du dossier impossible',
    mkdir: 'Création impossible',
    remove: 'Suppression impossible',
    rename: 'Renommage impossible',
    copy: 'Copie impossible',
    connect: 'Connexion impossible',
    auth: 'Authentification refusée',
    cert_no_authority:
      'Ce serveur présente un certificat d’hôte, mais aucune autorité n’est déclarée pour lui dans ~/.ssh/known_hosts (ligne « @cert-authority »).',
    cert_invalid:
      'Le certificat d’hôte n’est pas valide : signature, autorité inconnue, ou dates de validité dépassées.',
    cert_not_host:
      'Ce serveur présente un certificat d’utilisateur, pas un certificat d’hôte : il ne prouve rien sur son identité.',
    cert_wrong_host: 'Le certificat d’hôte n’a pas été émis pour ce nom de machine.',
    cert_critical_options:
      'Le certificat porte des options critiques que Velmar ne sait pas interpréter : par prudence, la connexion est refusée.',
    key_missing: 'Clé introuvable',
    no_key: 'Aucune clé SSH trouvée dans ~/.ssh',
    key_unreadable: 'Clé illisible (chiffrée sans passphrase ?)',
    auth_password: 'Authentification refusée (mot de passe)',
    auth_both: 'Authentification refusée (clé et mot de passe)',
    sftp_session: 'Session SFTP impossible',
    report_offline: 'Le signalement n’a pas pu partir : vérifie ta connexion.',
    report_invalid: 'Un champ n’est pas accepté',
    report_rate: 'Trop d’envois d’un coup : réessaie dans quelques minutes.',
    report_no_key: 'Cette version de Velmar ne sait pas envoyer de signalement : écris par mail.',
    report_unavailable: 'Le signalement est indisponible pour le moment',
  },
} as const satisfies DictionaryTree;
