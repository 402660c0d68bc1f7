import { describe, expect, it } from 'vitest';
import { errorText, textOf } from './errors';

const french = (key: string) => ({ 'errors.mkdir': 'Création impossible', errorDetailJoin: ' : ' })[key];
const english = (key: string) => ({ 'errors.mkdir': 'Could not create', errorDetailJoin: ': ' })[key];

describe('errorText', () => {
  it.each([
    ['code and detail', 'VELMAR_ERR:mkdir\u001fPermission denied', 'Création impossible : Permission denied'],
    ['code alone', 'VELMAR_ERR:mkdir', 'Création impossible'],
    ['code with an empty detail', 'VELMAR_ERR:mkdir\u001f', 'Création impossible'],
    ['unknown code with detail', 'VELMAR_ERR:write\u001fNo space left on device', 'No space left on device'],
    ['unknown code without detail', 'VELMAR_ERR:write', 'VELMAR_ERR:write'],
    [
      'capital letter in the code',
      'VELMAR_ERR:Mkdir\u001fPermission denied',
      'VELMAR_ERR:Mkdir\u001fPermission denied',
    ],
    ['multi-line detail', 'VELMAR_ERR:mkdir\u001fligne 1\nligne 2\n', 'Création impossible : ligne 1\nligne 2\n'],
    ['text after the code without separator', 'VELMAR_ERR:mkdir more', 'VELMAR_ERR:mkdir more'],
    ['marker not at the start', 'x VELMAR_ERR:mkdir', 'x VELMAR_ERR:mkdir'],
    ['plain back-end message', 'Connexion refusée par le serveur', 'Connexion refusée par le serveur'],
    ['cancellation', 'VELMAR_CANCELLED', 'VELMAR_CANCELLED'],
    [
      'a denial around a coded text',
      'VELMAR_ERR:permission_denied\u001fVELMAR_ERR:mkdir\u001f/srv/x : Permission denied: Permission denied',
      'Création impossible : /srv/x : Permission denied: Permission denied',
    ],
    [
      'a denial around a plain text',
      "VELMAR_ERR:permission_denied\u001fSuppression impossible : rm: cannot remove '/srv/a': Permission denied",
      "Suppression impossible : rm: cannot remove '/srv/a': Permission denied",
    ],
  ])('%s', (_case, received, shown) => {
    expect(errorText(received, french)).toBe(shown);
  });

  it('joins label and detail the way each language writes it', () => {
    expect(errorText('VELMAR_ERR:mkdir\u001fPermission denied', english)).toBe('Could not create: Permission denied');
    // A dictionary without a joiner keeps the French one.
    const bare = (key: string) => ({ 'errors.mkdir': 'Création impossible' })[key];
    expect(errorText('VELMAR_ERR:mkdir\u001fPermission denied', bare)).toBe('Création impossible : Permission denied');
  });

  it('reads error objects by their message and other values by their text', () => {
    expect(errorText(new Error('VELMAR_ERR:mkdir'), french)).toBe('Création impossible');
    expect(errorText({ message: 'délai dépassé' }, french)).toBe('délai dépassé');
    expect(errorText(404, french)).toBe('404');
    expect(errorText(null, french)).toBe('null');
  });
});

describe('textOf', () => {
  it.each([
    [
      'a refusal loses its rights mark',
      'VELMAR_ERR:permission_denied\u001fSuppression impossible : rm: denied',
      'Suppression impossible : rm: denied',
    ],
    ['other codes stay as sent', 'VELMAR_ERR:mkdir\u001fboom', 'VELMAR_ERR:mkdir\u001fboom'],
    ['a bare mark stays as sent', 'VELMAR_ERR:permission_denied', 'VELMAR_ERR:permission_denied'],
    ['plain text stays', 'Connexion perdue', 'Connexion perdue'],
  ])('%s', (_case, sent, shown) => {
    expect(textOf(sent)).toBe(shown);
    expect(textOf(new Error(sent))).toBe(shown);
  });
});
