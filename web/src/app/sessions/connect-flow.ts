// Connecting the focused tab, with the user's word before an unknown server key is trusted.
import { Injectable, inject } from '@angular/core';
import { DialogService } from '../core/dialogs/dialog-service';
import type { ConnectRequest } from './connect-request';
import type { Profile } from './profile';
import type { RemoteSession } from './remote-session';
import { TabSessions } from './tab-sessions';

export const KEY_CHANGED_BETWEEN_ATTEMPTS =
  'La clé du serveur a changé entre deux tentatives : connexion abandonnée par prudence.';

export function requestFromProfile(profile: Profile): ConnectRequest {
  return {
    environment: profile.environment ?? null,
    protection: profile.protection ?? null,
    protocol: profile.protocol ?? 'sftp',
    host: profile.host,
    port: profile.port,
    user: profile.user,
    keyPath: profile.keyPath ?? null,
    authMethod: profile.authMethod ?? null,
    anchor: profile.anchor ?? null,
    profileId: profile.id,
  };
}

@Injectable({ providedIn: 'root' })
export class ConnectFlow {
  readonly #tabs = inject(TabSessions);
  readonly #dialogs = inject(DialogService);

  /** Connects the focused tab's session. */
  connectWithTrust(request: ConnectRequest): Promise<void> {
    const remote = this.#tabs.focused()?.remote();
    return remote ? this.connectSessionWithTrust(remote, request) : Promise.resolve();
  }

  connectProfile(profile: Profile): Promise<void> {
    return this.connectWithTrust(requestFromProfile(profile));
  }

  async connectSessionWithTrust(remote: RemoteSession, request: ConnectRequest): Promise<void> {
    await remote.connect(request);
    const key = remote.pendingKey();
    if (key === null) return;
    remote.clearPendingKey();
    const trusted = await this.#dialogs.confirm({
      title: 'Serveur inconnu',
      message: `Première connexion à ${request.host}. Empreinte de la clé du serveur :\n\n${key}\n\nVérifie qu'elle correspond à celle attendue avant de continuer.`,
      confirmLabel: 'Faire confiance',
    });
    if (!trusted) return;
    await remote.connect(request, key);
    if (remote.pendingKey() !== null) {
      remote.clearPendingKey();
      remote.reportError(KEY_CHANGED_BETWEEN_ATTEMPTS);
    }
  }
}
