/** One icon as the icon set describes it: the SVG children, each a tag and its attributes. */
export type IconNode = readonly (readonly [
  tag: string,
  attrs: Readonly<Record<string, string | number | undefined>>,
])[];
