// The per-server markers a profile can carry, with the hint each choice shows.
export interface MarkerChoice {
  value: string | null;
  label: string;
  hint: string;
  tone?: 'danger';
}

export const ENVIRONMENTS: readonly MarkerChoice[] = [
  { value: null, label: 'Aucun', hint: "Aucun repère : le serveur ne s'annonce nulle part dans l'interface." },
  { value: 'dev', label: 'Dev', hint: 'Un badge Dev discret dans la barre de statut.' },
  { value: 'staging', label: 'Staging', hint: 'Un badge Staging ambré dans la barre de statut.' },
  { value: 'prod', label: 'Prod', hint: 'Un badge PROD rouge et clignotant, visible en permanence.', tone: 'danger' },
];

export const PROTECTIONS: readonly MarkerChoice[] = [
  { value: null, label: 'Aucun', hint: 'Rien ne sera demandé avant de supprimer.' },
  { value: 'confirm', label: 'Confirmation', hint: "Toute suppression demandera de retaper le nom d'hôte." },
  {
    value: 'readonly',
    label: 'Lecture seule',
    hint: 'Aucune écriture ne partira vers ce serveur : ni envoi, ni suppression, ni renommage.',
  },
];

export function hintOf(choices: readonly MarkerChoice[], value: string | null): string {
  return (choices.find((choice) => choice.value === value) ?? choices[0]).hint;
}
