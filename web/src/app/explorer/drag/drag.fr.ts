// The French texts of this area, under explorer.drag in the dictionary.
export const dragFr = {} as const;
