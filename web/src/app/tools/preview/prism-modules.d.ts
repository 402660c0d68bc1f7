// The highlighter's core and grammars, imported one module each (the grammars only extend the core).
declare module 'prismjs/components/prism-core' {
  import Prism from 'prismjs';
  export default Prism;
}
declare module 'prismjs/components/prism-*';
