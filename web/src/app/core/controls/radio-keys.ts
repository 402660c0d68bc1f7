// The keys of a radio group: one tab stop (the chosen option), the arrows moving the choice round, Home and End to
// the ends.

/** The option the key chooses from `at` among `count`; null for a key the group does not take. */
export function radioStep(key: string, at: number, count: number): number | null {
  if (count === 0) return null;
  switch (key) {
    case 'ArrowRight':
    case 'ArrowDown':
      return (at + 1) % count;
    case 'ArrowLeft':
    case 'ArrowUp':
      return (at - 1 + count) % count;
    case 'Home':
      return 0;
    case 'End':
      return count - 1;
    default:
      return null;
  }
}

/** Chooses the option the key leads to and moves the focus onto its button; true when the key was taken. */
export function moveRadio(event: KeyboardEvent, at: number, count: number, choose: (index: number) => void): boolean {
  if (event.ctrlKey || event.altKey || event.metaKey) return false;
  const next = radioStep(event.key, at, count);
  if (next === null) return false;
  event.preventDefault();
  choose(next);
  const group = (event.currentTarget as HTMLElement | null)?.closest('[role="radiogroup"]');
  group?.querySelectorAll<HTMLElement>('[role="radio"]')[next]?.focus();
  return true;
}
