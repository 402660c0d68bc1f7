// The per-server markers a profile can carry, with the hint each choice shows; labels and hints are dictionary keys.
export interface MarkerChoice {
  value: string | null;
  label: string;
  hint: string;
  tone?: 'danger';
}

export const ENVIRONMENTS: readonly MarkerChoice[] = [
  { value: null, label: 'advanced.none', hint: 'advanced.environmentNoneHint' },
  { value: 'dev', label: 'advanced.dev', hint: 'advanced.devHint' },
  { value: 'staging', label: 'advanced.staging', hint: 'advanced.stagingHint' },
  { value: 'prod', label: 'advanced.prod', hint: 'advanced.prodHint', tone: 'danger' },
];

export const PROTECTIONS: readonly MarkerChoice[] = [
  { value: null, label: 'advanced.none', hint: 'advanced.protectionNoneHint' },
  { value: 'confirm', label: 'advanced.confirm', hint: 'advanced.confirmHint' },
  { value: 'readonly', label: 'advanced.readonly', hint: 'advanced.readonlyHint' },
];

/** The dictionary key of the chosen value's hint. */
export function hintOf(choices: readonly MarkerChoice[], value: string | null): string {
  return (choices.find((choice) => choice.value === value) ?? choices[0]).hint;
}
