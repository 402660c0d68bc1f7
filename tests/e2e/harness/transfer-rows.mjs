// What the transfer panel shows of one transfer, found by the name its row shows.

/** The row's direction, status, status text and progress, or null while there is no row of that name. */
export async function transferState(app, name) {
  return app.main.exec((wanted) => {
    const row = [...document.querySelectorAll('[data-testid="transfer-row"]')].find(
      (item) => item.querySelector('[data-testid="transfer-name"]')?.textContent.trim() === wanted,
    );
    return row
      ? {
          direction: row.getAttribute("data-direction"),
          status: row.getAttribute("data-status"),
          text: row.querySelector('[data-testid="transfer-status"]')?.textContent.trim() ?? null,
          progress: Number(row.querySelector('[data-testid="transfer-progress"]')?.getAttribute("aria-valuenow") ?? 0),
        }
      : null;
  }, name);
}
