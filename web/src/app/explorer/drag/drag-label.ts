// Where the label that follows a dragging pointer sits: below and right of the pointer, flipped to the left near the
// window's right edge and above it near the bottom, so that it never runs out of the window.

export const LABEL_OFFSET_X = 14;
export const LABEL_OFFSET_Y = 18;
/** Above the pointer, the label keeps this gap to it. */
export const LABEL_GAP_ABOVE = 16;
/** Nearer than this to the right edge, the label goes to the left of the pointer. */
export const RIGHT_EDGE_PX = 260;
/** Nearer than this to the bottom edge, the label goes above the pointer. */
export const BOTTOM_EDGE_PX = 90;

export interface LabelPlacement {
  readonly left: number;
  readonly top: number;
}

export function labelPlacement(
  pointer: { readonly x: number; readonly y: number },
  size: { readonly width: number; readonly height: number },
  viewport: { readonly width: number; readonly height: number },
): LabelPlacement {
  const left =
    viewport.width - pointer.x < RIGHT_EDGE_PX ? pointer.x - size.width - LABEL_OFFSET_X : pointer.x + LABEL_OFFSET_X;
  const top =
    viewport.height - pointer.y < BOTTOM_EDGE_PX
      ? pointer.y - size.height - LABEL_GAP_ABOVE
      : pointer.y + LABEL_OFFSET_Y;
  return { left, top };
}
