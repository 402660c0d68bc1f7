// The French texts of this area, under explorer.files in the dictionary.
export const filesFr = {} as const;
