// Saving the profile dialog's fields: the record, its secret, and the move to a new id when host, user, port or
// protocol changed.
import type { Protocol } from './connect-request';
import { portFrom, profileId, type Profile } from './profile';
import type { ProfileStore } from './profile-store';

export interface ProfileForm {
  name: string;
  protocol: Protocol;
  host: string;
  user: string;
  port: string;
  authMethod: 'key' | 'password';
  keyPath: string;
  secret: string;
  environment: string | null;
  protection: string | null;
  icon: string | null;
  logo: string | null;
}

export function formIsValid(form: ProfileForm): boolean {
  return form.name.trim() !== '' && form.host.trim() !== '' && form.user.trim() !== '';
}

export function recordFrom(form: ProfileForm, original: Profile | null): Profile {
  const host = form.host.trim();
  const user = form.user.trim();
  const port = portFrom(form.port, form.protocol);
  const keyPath = form.keyPath.trim();
  return {
    ...(original ?? {}),
    id: profileId(form.protocol, user, host, port),
    name: form.name.trim(),
    host,
    port,
    user,
    hasSecret: form.secret !== '' ? true : (original?.hasSecret ?? false),
    protocol: form.protocol,
    authMethod: form.protocol === 'sftp' ? form.authMethod : 'password',
    keyPath: keyPath === '' ? null : keyPath,
    environment: form.environment,
    protection: form.protection,
    icon: form.icon,
    logo: form.logo,
  };
}

/** Another saved profile already has the id the form leads to: saving would replace it. */
export interface IdTaken {
  readonly takenBy: Profile;
}

/**
 * Saves the form; true when the dialog may close, false with the store's error to show. A form whose id is another
 * saved profile's is refused, since the save would silently replace that profile (and its secret and favorites).
 * A profile whose id changed is saved under the new id (its stored secret moved along unless a new one was typed)
 * and the old record is deleted; when that deletion fails the save is not finished: the store's error stays for the
 * dialog to show, or two profiles would be left.
 */
export async function saveProfileForm(
  store: ProfileStore,
  form: ProfileForm,
  original: Profile | null,
): Promise<boolean | IdTaken> {
  if (!formIsValid(form)) return false;
  const record = recordFrom(form, original);
  const other = store.find(record.id);
  if (other && other.id !== original?.id) return { takenBy: other };
  const renamed = original !== null && original.id !== record.id;
  const migrate = renamed && form.secret === '' ? original.id : null;
  await store.save(record, form.secret === '' ? null : form.secret, migrate);
  if (store.error() !== null) return false;
  if (renamed) {
    await store.delete(original.id);
    if (store.error() !== null) return false;
  }
  return true;
}
