// A sentence with emphasised words marked in the dictionary by double asterisks, "est **plus récente** que", so that
// each language keeps its emphasis where its own words fall.

export interface TextPart {
  readonly text: string;
  readonly strong: boolean;
}

/** The plain and emphasised parts in order; the markers themselves are never shown. */
export function emphasised(text: string): TextPart[] {
  return text
    .split('**')
    .map((part, index) => ({ text: part, strong: index % 2 === 1 }))
    .filter((part) => part.text !== '');
}
