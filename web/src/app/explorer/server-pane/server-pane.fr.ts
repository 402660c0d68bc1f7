// The French texts of this area, under explorer.serverPane in the dictionary.
export const serverPaneFr = {} as const;
