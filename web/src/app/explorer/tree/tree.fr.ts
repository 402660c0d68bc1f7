// The French texts of this area, under explorer.tree in the dictionary.
export const treeFr = {} as const;
