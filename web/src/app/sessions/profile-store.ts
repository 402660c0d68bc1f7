// The window's view of the saved servers. The list lives in the back end; every change is a whole-record save whose
// answer replaces the list, and other windows are told so they reload. No secret ever stays here.
import { Injectable, inject, signal } from '@angular/core';
import { call } from '../core/commands';
import { announce, onAnnounced } from '../core/cross-window';
import { I18nService } from '../core/i18n/i18n.service';
import { ActivityJournal } from '../core/journal/activity-journal';
import { ToastCenter } from '../core/toasts/toast-center';
import type { Favorite, Profile, ScriptVar } from './profile';
import { textOf } from '../core/errors';

@Injectable({ providedIn: 'root' })
export class ProfileStore {
  readonly #journal = inject(ActivityJournal);
  readonly #toasts = inject(ToastCenter);
  readonly #i18n = inject(I18nService);
  readonly #profiles = signal<readonly Profile[]>([]);
  readonly #error = signal<string | null>(null);
  readonly #setAside = signal<string | null>(null);
  #setAsideChecked = false;

  readonly profiles = this.#profiles.asReadonly();
  readonly error = this.#error.asReadonly();
  /** Where an unreadable list was kept aside at start, until the user has read it; null otherwise. */
  readonly setAside = this.#setAside.asReadonly();

  constructor() {
    void onAnnounced('flotte:profiles-changed', () => void this.load());
  }

  find(id: string | null): Profile | undefined {
    return id === null ? undefined : this.profiles().find((profile) => profile.id === id);
  }

  clearError(): void {
    this.#error.set(null);
  }

  dismissSetAside(): void {
    this.#setAside.set(null);
  }

  async load(): Promise<void> {
    const list = await this.#call(() => call('profiles_list'));
    if (Array.isArray(list)) this.#profiles.set(list);
    if (!this.#setAsideChecked) {
      this.#setAsideChecked = true;
      await this.#tellSetAside();
    }
  }

  /**
   * An unreadable list was kept aside at start: say so, naming the file, so nobody believes the servers lost. The
   * connect page shows it above its form, where no toast covers the form's buttons.
   */
  async #tellSetAside(): Promise<void> {
    let kept: { file: string } | null;
    try {
      kept = await call('profiles_set_aside');
    } catch {
      return; // the store's own failure is what profiles_list already showed
    }
    if (kept !== null) this.#setAside.set(kept.file);
  }

  async save(profile: Profile, secret: string | null, migrateSecretFrom: string | null = null): Promise<void> {
    const list = await this.#call(() => call('profile_save', { profile, secret, migrateSecretFrom }));
    if (!Array.isArray(list)) return;
    this.#profiles.set(list);
    await this.announce();
  }

  async delete(id: string): Promise<void> {
    const list = await this.#call(() => call('profile_delete', { id }));
    if (!Array.isArray(list)) return;
    this.#profiles.set(list);
    await this.announce();
  }

  async announce(): Promise<void> {
    if (this.error() === null) await announce('flotte:profiles-changed');
  }

  // ---- record helpers ----------------------------------------------------------------------------------------------

  async setAnchor(id: string, path: string | null): Promise<boolean> {
    const ok = await this.#change(id, (profile) => ({ ...profile, anchor: path }));
    const detail = ok
      ? path !== null
        ? "Dossier d'arrivée du profil"
        : 'Ancre retirée, arrivée au dossier personnel'
      : (this.error() ?? 'Profil introuvable');
    this.#journal.log('anchor', 'remote', path ?? id, detail, ok);
    if (!ok) this.#toasts.error(this.#i18n.t('misc.anchor.failed'), { detail });
    else if (path !== null) this.#toasts.success(this.#i18n.t('misc.anchor.remoteSet'), { detail: path });
    else {
      this.#toasts.success(this.#i18n.t('misc.anchor.localRemoved'), {
        detail: this.#i18n.t('misc.anchor.remoteHome'),
      });
    }
    return ok;
  }

  anchorOf(id: string): string | null {
    return this.find(id)?.anchor ?? null;
  }

  favoritesOf(id: string | null): Favorite[] {
    return this.find(id)?.favorites ?? [];
  }

  setFavorites(id: string, favorites: Favorite[]): Promise<boolean> {
    return this.#change(id, (profile) => ({ ...profile, favorites }));
  }

  async addFavorite(id: string, favorite: Favorite): Promise<boolean> {
    await this.#ensureLoaded();
    if (this.favoritesOf(id).some((known) => known.path === favorite.path)) return true;
    const ok = await this.#change(id, (profile) => ({
      ...profile,
      favorites: [...(profile.favorites ?? []), favorite],
    }));
    this.#journal.log('favorite', 'remote', favorite.path, 'ajouté aux favoris', ok);
    return ok;
  }

  async removeFavorite(id: string, path: string): Promise<boolean> {
    const ok = await this.#change(id, (profile) => ({
      ...profile,
      favorites: (profile.favorites ?? []).filter((known) => known.path !== path),
    }));
    this.#journal.log('favorite', 'remote', path, 'retiré des favoris', ok);
    return ok;
  }

  updateFavorite(id: string, path: string, patch: Partial<Favorite>): Promise<boolean> {
    return this.#change(id, (profile) => ({
      ...profile,
      favorites: (profile.favorites ?? []).map((known) => (known.path === path ? { ...known, ...patch } : known)),
    }));
  }

  scriptColorOf(id: string, folder: string): string | null {
    return this.find(id)?.scriptColors?.find((color) => color.folder === folder)?.tone ?? null;
  }

  setScriptColor(id: string, folder: string, tone: string | null): Promise<boolean> {
    return this.#change(id, (profile) => {
      const kept = (profile.scriptColors ?? []).filter((color) => color.folder !== folder);
      return { ...profile, scriptColors: tone === null ? kept : [...kept, { folder, tone }] };
    });
  }

  scriptVarsOf(id: string, path: string): ScriptVar[] {
    return this.find(id)?.scriptEnv?.find((entry) => entry.path === path)?.vars ?? [];
  }

  setScriptVars(id: string, path: string, vars: ScriptVar[]): Promise<boolean> {
    return this.#change(id, (profile) => {
      const kept = (profile.scriptEnv ?? []).filter((entry) => entry.path !== path);
      return { ...profile, scriptEnv: vars.length === 0 ? kept : [...kept, { path, vars }] };
    });
  }

  async moveScriptVars(id: string, from: string, to: string): Promise<boolean> {
    await this.#ensureLoaded();
    const vars = this.scriptVarsOf(id, from);
    if (vars.length === 0 || from === to) return true;
    return this.#change(id, (profile) => ({
      ...profile,
      scriptEnv: [
        ...(profile.scriptEnv ?? []).filter((entry) => entry.path !== from && entry.path !== to),
        { path: to, vars },
      ],
    }));
  }

  quickCommandsOf(id: string): string[] {
    return this.find(id)?.quickCommands ?? [];
  }

  async addQuickCommand(id: string, text: string): Promise<boolean> {
    await this.#ensureLoaded();
    const command = text.trim();
    if (command === '' || this.quickCommandsOf(id).includes(command)) return true;
    return this.#change(id, (profile) => ({ ...profile, quickCommands: [...(profile.quickCommands ?? []), command] }));
  }

  removeQuickCommand(id: string, text: string): Promise<boolean> {
    return this.#change(id, (profile) => ({
      ...profile,
      quickCommands: (profile.quickCommands ?? []).filter((known) => known !== text),
    }));
  }

  setQuickCommands(id: string, list: string[]): Promise<boolean> {
    return this.#change(id, (profile) => ({ ...profile, quickCommands: list }));
  }

  scriptOrderOf(id: string): string[] {
    return this.find(id)?.scriptOrder ?? [];
  }

  setScriptOrder(id: string, list: string[]): Promise<boolean> {
    return this.#change(id, (profile) => ({ ...profile, scriptOrder: list }));
  }

  scriptRowOrderOf(id: string): string[] {
    return this.find(id)?.scriptRowOrder ?? [];
  }

  setScriptRowOrder(id: string, list: string[]): Promise<boolean> {
    return this.#change(id, (profile) => ({ ...profile, scriptRowOrder: list }));
  }

  /**
   * A renamed scripts folder carries, in one save, its colours, its place in the order, its scripts' row order and
   * their variables; folders nested under it follow too.
   */
  renameScriptFolder(id: string, root: string, from: string, to: string): Promise<boolean> {
    const moved = (folder: string): string =>
      folder === from ? to : folder.startsWith(`${from}/`) ? to + folder.slice(from.length) : folder;
    const base = root.replace(/\/+$/, '');
    const path = (p: string): string =>
      p.startsWith(`${base}/${from}/`) ? `${base}/${to}/${p.slice(base.length + from.length + 2)}` : p;
    return this.#change(id, (profile) => ({
      ...profile,
      scriptColors: profile.scriptColors?.map((color) => ({ ...color, folder: moved(color.folder) })),
      scriptOrder: profile.scriptOrder?.map(moved),
      scriptRowOrder: profile.scriptRowOrder?.map(path),
      scriptEnv: profile.scriptEnv?.map((entry) => ({ ...entry, path: path(entry.path) })),
    }));
  }

  // ---- inside ------------------------------------------------------------------------------------------------------

  async #ensureLoaded(): Promise<void> {
    if (this.profiles().length === 0) await this.load();
  }

  async #change(id: string, edit: (profile: Profile) => Profile): Promise<boolean> {
    await this.#ensureLoaded();
    const profile = this.find(id);
    if (!profile) return false;
    await this.save(edit(profile), null);
    return this.error() === null;
  }

  /** Clears `error`, awaits the call, and stores the failure text; never throws. */
  async #call(send: () => Promise<unknown>): Promise<Profile[] | undefined> {
    this.#error.set(null);
    try {
      return (await send()) as Profile[];
    } catch (error) {
      this.#error.set(textOf(error));
      return undefined;
    }
  }
}
