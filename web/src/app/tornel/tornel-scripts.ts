// Scripts and categories as files under the scripts root: creating, moving, removing, ordering and colouring them.
// A moved path carries its log, its crontab lines, its run history, the watch's state and the profile's entries.
// Steps already done stay done when a later one fails, and the failing step's error is shown.
import { Injectable, computed, inject, signal } from '@angular/core';
import { DialogService } from '../core/dialogs/dialog-service';
import { ActivityJournal } from '../core/journal/activity-journal';
import { ToastCenter } from '../core/toasts/toast-center';
import { ProfileStore } from '../sessions/profile-store';
import { PREVIEW_OPENER } from '../sessions/preview-opener';
import { TabSessions } from '../sessions/tab-sessions';
import { TornelDockLayout } from '../workbench/dock/dock-service';
import {
  NEW_SCRIPT_CONTENT,
  NEW_SCRIPT_MODE,
  ROOT_GROUP,
  categoryRenamePlan,
  isEmptyFolder,
  nameFault,
  scriptPathFor,
} from './categories';
import { logCollision, logPathOf, retargetTasks, upsertTask } from './crontab-model';
import { groupScripts, type Script } from './script-list';
import { ScriptRuns } from './script-runs';
import { TornelCrontab } from './tornel-crontab';
import { TornelPageState } from './tornel-page-state';
import { TornelWatch, type WatchedSession } from './tornel-watch';

export const TONES = ['blue', 'violet', 'green', 'amber', 'red', 'slate'] as const;
const HEX = /^#(?:[0-9a-f]{3}|[0-9a-f]{6})$/i;

/** The colour a stored tone draws with, or null for none. */
export function toneValue(tone: string | null | undefined): string | null {
  if (!tone) return null;
  if ((TONES as readonly string[]).includes(tone)) return `var(--cat-${tone})`;
  return HEX.test(tone) ? tone : null;
}

/** What the hex field keeps of typed text: hexadecimal digits, lower-cased, at most six. */
export const hexDigits = (typed: string): string =>
  typed
    .replace(/[^0-9a-f]/gi, '')
    .toLowerCase()
    .slice(0, 6);

/** The create and move dialog: a new script's name (create only) and the category it goes to. */
export interface ScriptDialog {
  mode: 'create' | 'move';
  script: Script | null;
  name: string;
  folder: string;
  /** Categories typed in the dialog, offered beside the listed ones. */
  added: string[];
  busy: boolean;
}

/** Where a dragged card goes: its category, and the card it lands before (none: at the end). */
export interface DropTarget {
  folder: string;
  before: string | null;
}

const fileName = (path: string): string => path.slice(path.lastIndexOf('/') + 1);

@Injectable()
export class TornelScripts {
  readonly #state = inject(TornelPageState);
  readonly #crontab = inject(TornelCrontab);
  readonly #watch = inject(TornelWatch);
  readonly #runs = inject(ScriptRuns);
  readonly #profiles = inject(ProfileStore);
  readonly #dialogs = inject(DialogService);
  readonly #toasts = inject(ToastCenter);
  readonly #journal = inject(ActivityJournal);
  readonly #tabs = inject(TabSessions);
  readonly #dock = inject(TornelDockLayout);

  readonly dialog = signal<ScriptDialog | null>(null);
  readonly coloring = signal<string | null>(null);
  readonly hexDraft = signal('');

  /** Every group in display order, unfiltered: what orders are computed from. */
  readonly allGroups = computed(() => {
    const id = this.#profileId();
    return groupScripts(
      this.#state.scripts(),
      this.#state.folders(),
      id ? this.#profiles.scriptOrderOf(id) : [],
      id ? this.#profiles.scriptRowOrderOf(id) : [],
    );
  });
  /** The categories a dialog offers: the root first, then the listed ones, then those typed in it. */
  readonly offered = computed(() => {
    const listed = this.allGroups().map((group) => group.folder);
    const added = this.dialog()?.added ?? [];
    return [ROOT_GROUP, ...listed.filter((f) => f !== ROOT_GROUP), ...added.filter((f) => !listed.includes(f))];
  });
  /** The dialog's target path. */
  readonly target = computed(() => {
    const open = this.dialog();
    if (!open) return '';
    const name = open.mode === 'move' ? open.script!.name : open.name;
    if (open.mode === 'move') {
      const base = this.#state.root().replace(/\/+$/, '');
      return open.folder === ROOT_GROUP ? `${base}/${name}` : `${base}/${open.folder}/${name}`;
    }
    return name.trim() === '' ? '' : scriptPathFor(this.#state.root(), open.folder, name);
  });
  /** Why the dialog cannot confirm, in words, or null. */
  readonly dialogFault = computed<string | null>(() => {
    const open = this.dialog();
    if (!open) return null;
    if (open.mode === 'create') {
      const fault = this.nameFaultText(open.name);
      if (fault !== null) return fault;
    }
    return this.#pathFault(this.target(), open.script?.path ?? null);
  });

  readonly canExecute = computed(() => this.#state.canExecute());

  hasTask(path: string): boolean {
    return this.#state.cronOf(path) !== null;
  }

  tone(folder: string): string | null {
    const id = this.#profileId();
    return toneValue(id ? this.#profiles.scriptColorOf(id, folder) : null);
  }

  /** The name check's words; an empty name has none (the button stays disabled). */
  nameFaultText(name: string): string | null {
    const fault = nameFault(name);
    if (fault === 'empty') return '';
    if (fault === 'path') return this.#t('nameNotPath');
    if (fault === 'reserved') return this.#t('nameReserved');
    return null;
  }

  // Creating a script.

  newScript(): void {
    if (!this.#state.session()) return;
    this.dialog.set({ mode: 'create', script: null, name: '', folder: ROOT_GROUP, added: [], busy: false });
  }

  moveScript(script: Script): void {
    this.dialog.set({ mode: 'move', script, name: script.name, folder: script.folder, added: [], busy: false });
  }

  closeDialog(): void {
    this.dialog.set(null);
  }

  /** Adds a category typed in the dialog and picks it; a bad name is refused in words. */
  addFolder(name: string): string | null {
    const open = this.dialog();
    if (!open) return null;
    const fault = this.nameFaultText(name) || this.#categoryTaken(name.trim(), open.added);
    if (fault) return fault;
    const folder = name.trim();
    this.dialog.set({ ...open, folder, added: [...open.added, folder] });
    return null;
  }

  async confirmDialog(): Promise<void> {
    const open = this.dialog();
    if (!open || open.busy || this.dialogFault() !== null) return;
    const path = this.target();
    if (open.mode === 'move') {
      this.dialog.set(null);
      await this.moveScriptTo(open.script!, path);
      return;
    }
    const session = this.#state.session();
    if (!session || this.#state.refuseReadOnly()) return;
    this.dialog.set({ ...open, busy: true });
    const remote = session.remote;
    try {
      await this.#state.ensureFolders(session, path);
      remote.guardWritable('écriture', path);
      await remote.withConnection((connectionId) => remote.fs().writeText(connectionId, path, NEW_SCRIPT_CONTENT));
      this.#journal.log('edit', 'remote', path, null, true, session.id);
    } catch (error) {
      this.dialog.set({ ...open, busy: false });
      this.#toasts.error(this.#state.i18n.errorText(error), path);
      return;
    }
    if (remote.can.cron) {
      await remote.chmod(path, NEW_SCRIPT_MODE, false).catch((error: unknown) => {
        this.#toasts.error(this.#t('execBitFailed'), this.#state.i18n.errorText(error));
      });
    }
    this.dialog.set(null);
    await this.#state.reload();
    this.edit(path);
  }

  /** Opens the script in the tab's preview and brings the Editor forward. */
  edit(path: string): void {
    this.#tabs.focused()?.service(PREVIEW_OPENER)?.openFile(path, fileName(path));
    this.#dock.openPanel('tornelEditor');
  }

  // Moving a script.

  async moveScriptTo(script: Script, to: string): Promise<boolean> {
    const session = this.#state.session();
    if (!session || this.#state.refuseReadOnly()) return false;
    const fault = this.#pathFault(to, script.path);
    if (fault !== null) {
      this.#toasts.error(fault, to);
      return false;
    }
    const root = this.#state.root();
    const from = script.path;
    try {
      await this.#state.ensureFolders(session, to);
      await session.remote.renameEntry(from, to);
      await this.#followPath(session, from, to);
      if (this.#state.cronOf(from)) {
        await this.#state.ensureFolders(session, logPathOf(root, to));
        await this.#crontab.write(session, (text, env) => retargetTasks(text, root, from, to, env));
      }
      const id = session.remote.profileId();
      if (id) await this.#profiles.moveScriptVars(id, from, to);
      this.#toasts.success(this.#t('moved'), to);
      return true;
    } catch (error) {
      this.#toasts.error(this.#crontab.errorText(error), from);
      return false;
    } finally {
      await this.#state.reload();
    }
  }

  /** The log follows under its new name (none yet is fine), and so do the runs and the watch's state. */
  async #followPath(session: WatchedSession, from: string, to: string): Promise<void> {
    const root = this.#state.root();
    await session.remote.renameEntry(logPathOf(root, from), logPathOf(root, to), false).catch(() => undefined);
    this.#runs.retarget(session.id, from, to);
    this.#watch.retarget(session.id, from, to);
  }

  /** A card dropped on a category and before a card: the file moves when its category changed, then the order. */
  async onScriptDropped(script: Script, target: DropTarget): Promise<void> {
    const base = this.#state.root().replace(/\/+$/, '');
    const to = target.folder === ROOT_GROUP ? `${base}/${script.name}` : `${base}/${target.folder}/${script.name}`;
    const order = this.orderAfterDrop(script.path, target, to);
    if (to !== script.path && !(await this.moveScriptTo(script, to))) return;
    const id = this.#profileId();
    if (id) await this.#profiles.setScriptRowOrder(id, order);
  }

  /** Every script's path in display order with the dragged one taken out, put at the drop slot under its new path. */
  orderAfterDrop(path: string, target: DropTarget, newPath: string): string[] {
    const groups = this.allGroups();
    const paths = groups.flatMap((group) => group.scripts.map((s) => s.path)).filter((p) => p !== path);
    let at = target.before === null ? -1 : paths.indexOf(target.before);
    if (at < 0) {
      const own = groups.find((group) => group.folder === target.folder)?.scripts.filter((s) => s.path !== path);
      at = own && own.length > 0 ? paths.indexOf(own[own.length - 1].path) + 1 : 0;
    }
    paths.splice(at, 0, newPath);
    return paths;
  }

  // Removing a script.

  async removeScript(script: Script): Promise<void> {
    const session = this.#state.session();
    if (!session || this.#state.refuseReadOnly()) return;
    const task = this.#state.cronOf(script.path);
    const yes = await this.#dialogs.confirm({
      title: this.#t('removeTitle', { name: script.name }),
      message: task
        ? this.#t('removeWhyTask', { path: script.path, when: task.human })
        : this.#t('removeWhy', { path: script.path }),
      confirmLabel: this.#t('remove'),
      danger: true,
    });
    if (!yes) return;
    const root = this.#state.root();
    try {
      if (task) await this.#crontab.write(session, (text) => upsertTask(text, root, script.path, null));
      await session.remote.removeEntry(script.path, false);
      if (this.#state.cronOf(script.path)) this.#toasts.error(this.#t('removedStillScheduled'), script.path);
      else this.#toasts.success(this.#t('removed'), script.path);
    } catch (error) {
      this.#toasts.error(this.#crontab.errorText(error), script.path);
    } finally {
      await this.#state.reload();
    }
  }

  // Categories.

  async newCategory(): Promise<void> {
    const session = this.#state.session();
    if (!session || this.#state.refuseReadOnly()) return;
    const typed = await this.#dialogs.prompt({
      title: this.#t('newCategory'),
      message: this.#t('newCategoryWhy'),
      placeholder: 'maintenance',
      confirmLabel: this.#t('create'),
    });
    const name = typed?.trim() ?? '';
    if (name === '') return;
    const fault = this.nameFaultText(name) || this.#categoryTaken(name);
    if (fault) {
      this.#toasts.error(fault);
      return;
    }
    const base = this.#state.root().replace(/\/+$/, '');
    await this.#state.ensureFolders(session, `${base}/${name}/x`);
    await this.#state.reload();
    if (this.#state.folders().includes(name)) this.#toasts.success(this.#t('categoryCreated'), name);
    else this.#toasts.error(this.#t('categoryNotCreated'), name);
  }

  async renameCategory(folder: string): Promise<void> {
    const session = this.#state.session();
    if (!session || folder === ROOT_GROUP || this.#state.refuseReadOnly()) return;
    const typed = await this.#dialogs.prompt({
      title: this.#t('renameCategoryTitle', { name: folder }),
      message: this.#t('renameCategoryWhy'),
      value: folder,
      confirmLabel: this.#t('rename'),
    });
    const name = typed?.trim() ?? '';
    if (name === '' || name === folder) return;
    // A nested category keeps its parents: only the last part is renamed.
    const parent = folder.includes('/') ? folder.slice(0, folder.lastIndexOf('/') + 1) : '';
    const fault = this.nameFaultText(name) || this.#categoryTaken(parent + name);
    if (fault) {
      this.#toasts.error(fault);
      return;
    }
    const to = parent + name;
    const root = this.#state.root();
    const base = root.replace(/\/+$/, '');
    const plan = categoryRenamePlan(
      root,
      folder,
      to,
      this.#state.scripts().map((s) => s.path),
    );
    const scheduled = plan.filter(([from]) => this.#state.cronOf(from)).map(([, moved]) => moved);
    try {
      await session.remote.renameEntry(`${base}/${folder}`, `${base}/${to}`);
    } catch (error) {
      this.#toasts.error(this.#state.i18n.errorText(error), folder);
      return;
    }
    try {
      for (const [from, moved] of plan) {
        await this.#followPath(session, from, moved);
        await this.#state.ensureFolders(session, logPathOf(root, moved));
      }
      if (scheduled.length > 0) {
        await this.#crontab.write(session, (text, env) =>
          plan.reduce((out, [from, moved]) => retargetTasks(out, root, from, moved, env), text),
        );
      }
      const id = this.#profileId();
      if (id) await this.#profiles.renameScriptFolder(id, root, folder, to);
    } catch (error) {
      this.#toasts.error(this.#crontab.errorText(error), folder);
      await this.#state.reload();
      return;
    }
    await this.#state.reload();
    const lost = scheduled.filter((path) => !this.#state.cronOf(path));
    if (lost.length > 0) this.#toasts.error(this.#t('renameTasksLost'), lost.map(fileName).join(', '));
    else this.#toasts.success(this.#t('categoryRenamed'), `${folder} → ${to}`);
  }

  /** Scripts listed in the category, nested ones included. */
  countIn(folder: string): number {
    return this.#state.scripts().filter((s) => s.folder === folder || s.folder.startsWith(`${folder}/`)).length;
  }

  async removeCategory(folder: string): Promise<void> {
    const session = this.#state.session();
    if (!session || folder === ROOT_GROUP || this.#state.refuseReadOnly()) return;
    const count = this.countIn(folder);
    if (count > 0) {
      this.#toasts.error(this.#t('removeCategoryFull', { count }));
      return;
    }
    const remote = session.remote;
    const path = `${this.#state.root().replace(/\/+$/, '')}/${folder}`;
    try {
      // What the deck does not show (hidden files, notes, deeper folders) is no reason to lose it: only a folder a
      // fresh listing finds empty goes, and without recursion. It is read before asking, so the question is true.
      const listing = await remote.withConnection((connectionId) => remote.fs().list(connectionId, path));
      if (!isEmptyFolder(listing ?? [])) {
        this.#toasts.error(this.#t('categoryKeepsFiles', { path }));
        return;
      }
      const yes = await this.#dialogs.confirm({
        title: this.#t('removeTitle', { name: folder }),
        message: this.#t('removeCategoryWhy'),
        confirmLabel: this.#t('remove'),
        danger: true,
      });
      if (!yes) return;
      await remote.removeEmptyDir(path);
      this.#toasts.success(this.#t('categoryRemoved'), folder);
    } catch (error) {
      this.#toasts.error(this.#state.i18n.errorText(error), path);
    } finally {
      await this.#state.reload();
    }
  }

  /** Moves the category one place up or down in the shown order, stored in the profile. */
  async moveCategory(folder: string, step: -1 | 1): Promise<void> {
    const names = this.allGroups().map((group) => group.folder);
    const at = names.indexOf(folder);
    const to = at + step;
    if (at < 0 || to < 0 || to >= names.length) return;
    names.splice(at, 1);
    names.splice(to, 0, folder);
    await this.#storeOrder(names);
  }

  /** A category dropped on another takes its place. */
  async dropCategory(from: string, to: string): Promise<void> {
    const names = this.allGroups().map((group) => group.folder);
    const at = names.indexOf(to);
    if (from === to || at < 0 || !names.includes(from)) return;
    const rest = names.filter((name) => name !== from);
    rest.splice(at, 0, from);
    await this.#storeOrder(rest);
  }

  async #storeOrder(names: string[]): Promise<void> {
    const id = this.#profileId();
    if (id) await this.#profiles.setScriptOrder(id, names);
  }

  toggleColoring(folder: string): void {
    const open = this.coloring() === folder;
    this.coloring.set(open ? null : folder);
    const id = this.#profileId();
    const current = id ? this.#profiles.scriptColorOf(id, folder) : null;
    this.hexDraft.set(!open && current?.startsWith('#') ? hexDigits(current) : '');
  }

  async setTone(folder: string, tone: string | null): Promise<void> {
    this.coloring.set(null);
    const id = this.#profileId();
    if (id) await this.#profiles.setScriptColor(id, folder, tone);
  }

  async applyHex(folder: string): Promise<void> {
    const tone = `#${this.hexDraft()}`;
    if (HEX.test(tone)) await this.setTone(folder, tone);
  }

  // Checks.

  #profileId(): string | null {
    return this.#state.session()?.remote.profileId() ?? null;
  }

  #t(key: string, params?: Record<string, string | number>): string {
    return this.#state.t(`manage.${key}`, params);
  }

  #categoryTaken(name: string, added: readonly string[] = []): string | null {
    const taken = this.#state.folders().includes(name) || added.includes(name);
    return taken ? this.#t('categoryExists', { name }) : null;
  }

  /** A listed script at the path, or another script sharing the log it would write: the second is refused. */
  #pathFault(path: string, from: string | null): string | null {
    if (path === '') return '';
    if (path === from) return '';
    const listed = this.#state.scripts().map((s) => s.path);
    if (listed.includes(path)) return this.#t('nameTaken');
    const scheduled = this.#state.cron().flatMap((entry) => (entry.scriptPath === undefined ? [] : [entry.scriptPath]));
    const shared = logCollision(
      this.#state.root(),
      path,
      [...listed, ...scheduled].filter((p) => p !== from),
    );
    return shared === null ? null : this.#t('logShared', { path: shared });
  }
}
