// The French texts of this area, under explorer.panes in the dictionary.
export const panesFr = {} as const;
