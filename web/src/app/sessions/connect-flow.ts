// Connecting a tab's session, with the user's word before an unknown server key is trusted. The caller names the
// session: the focused tab may change while a connection is made.
import { Injectable, inject } from '@angular/core';
import { DialogService } from '../core/dialogs/dialog-service';
import { I18nService } from '../core/i18n/i18n.service';
import type { ConnectRequest } from './connect-request';
import type { Profile } from './profile';
import type { RemoteSession } from './remote-session';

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
  readonly #dialogs = inject(DialogService);
  readonly #i18n = inject(I18nService);

  async connectSessionWithTrust(remote: RemoteSession, request: ConnectRequest): Promise<void> {
    await remote.connect(request);
    const key = remote.pendingKey();
    if (key === null) return;
    remote.clearPendingKey();
    const trusted = await this.#dialogs.confirm({
      title: this.#i18n.t('connect.trust.title'),
      message: this.#i18n.t('connect.trust.message', { host: request.host, detail: key }),
      confirmLabel: this.#i18n.t('connect.trust.confirm'),
    });
    if (!trusted) return;
    await remote.connect(request, key);
    if (remote.pendingKey() !== null) {
      remote.clearPendingKey();
      remote.reportError(KEY_CHANGED_BETWEEN_ATTEMPTS);
    }
  }
}
