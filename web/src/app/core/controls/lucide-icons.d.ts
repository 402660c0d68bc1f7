// Single icons of the icon set, imported one module each.
declare module 'lucide/dist/esm/icons/*.mjs' {
  const node: import('./icon-node').IconNode;
  export default node;
}
