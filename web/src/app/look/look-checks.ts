// The only doors into a style: every value from storage, another window or a file passes one of these anchored
// checks before it reaches a custom property or a url(). A value that fails is dropped, never repaired.

/** Six hex digits after "#", nothing else: "red;--x:1", "#fff)" or "#ffffff " never pass. */
export function isHexColor(value: unknown): value is string {
  return typeof value === 'string' && /^#[0-9a-fA-F]{6}$/.test(value);
}

/** The longest picture data URL kept: larger ones would not survive local storage's quota with the rest. */
export const MARK_IMAGE_MAX_CHARS = 2_000_000;

/** A base64 PNG, JPEG, WebP or GIF data URL: no SVG (it may carry script or fetch), no quote to break out of url(""). */
export function isMarkImage(value: unknown): value is string {
  return (
    typeof value === 'string' &&
    value.length <= MARK_IMAGE_MAX_CHARS &&
    /^data:image\/(png|jpeg|webp|gif);base64,[A-Za-z0-9+/]+={0,2}$/.test(value)
  );
}
