// The French texts of this area, under explorer.transfers in the dictionary.
export const transfersFr = {} as const;
