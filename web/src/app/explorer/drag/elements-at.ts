// The elements stacked at a point of the window, topmost first; none where the document cannot tell.

export function elementsAt(doc: Document, x: number, y: number): Element[] {
  if (typeof doc.elementsFromPoint !== 'function') return [];
  return doc.elementsFromPoint(x, y);
}
