// What Tornel's scrolling panels share: their box, and the spinner of a running script.
export const PANEL_STYLES = `
  :host {
    display: block;
    height: 100%;
    overflow: auto;
    padding: 8px;
    box-sizing: border-box;
    font-size: 12px;
  }
  .muted {
    color: var(--text-muted);
  }
  .spin {
    display: inline-block;
    width: 8px;
    height: 8px;
    margin-right: 4px;
    border: 2px solid var(--accent);
    border-right-color: transparent;
    border-radius: 50%;
    animation: tornel-spin 0.8s linear infinite;
  }
  @keyframes tornel-spin {
    to {
      transform: rotate(360deg);
    }
  }
  @media (prefers-reduced-motion: reduce) {
    .spin {
      animation: none;
    }
  }
`;

/** What Tornel's dialogs share: a column of fields, an error line and muted notes. */
export const DIALOG_STYLES = `
  .fields {
    display: flex;
    flex-direction: column;
    gap: var(--space-sm, 8px);
  }
  .error {
    margin: 0;
    color: var(--danger, #e5484d);
    font-size: 12px;
  }
  .note {
    margin: 0;
    color: var(--text-muted);
    font-size: 12px;
  }
`;
