// The French texts of this area, under explorer.clipboard in the dictionary.
export const clipboardFr = {} as const;
