import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';
import { I18nService } from '../../core/i18n/i18n.service';
import { downloadSides, pasteSides, uploadSides } from './overwrite-sides';

describe('overwrite sides', () => {
  it('heads the diff columns of each kind of question with its own sides, in the language in use', async () => {
    const i18n = TestBed.inject(I18nService);
    const heads = () =>
      [uploadSides, pasteSides, downloadSides].map((sides) => {
        const { targetColumn, sourceColumn } = sides(i18n);
        return [targetColumn, sourceColumn];
      });
    // The upload's heads are the dialog's defaults.
    expect(heads()).toEqual([
      [undefined, undefined],
      ['Destination (actuelle)', 'Source (à coller)'],
      ['Local (actuel)', 'Serveur (à télécharger)'],
    ]);
    await i18n.use('en');
    expect(heads()[1]).toEqual(['Destination (current)', 'Source (to paste)']);
  });
});
