// The icons drawn without loading anything: the ones the interface shows at start and most often. Each comes
// from its own module, so that only these are part of the page; the full set is a chunk of its own.
import Check from 'lucide/dist/esm/icons/check.mjs';
import AlertCircle from 'lucide/dist/esm/icons/circle-alert.mjs';
import AlertTriangle from 'lucide/dist/esm/icons/triangle-alert.mjs';
import Info from 'lucide/dist/esm/icons/info.mjs';
import CircleCheck from 'lucide/dist/esm/icons/circle-check.mjs';
import CircleX from 'lucide/dist/esm/icons/circle-x.mjs';
import X from 'lucide/dist/esm/icons/x.mjs';
import Plus from 'lucide/dist/esm/icons/plus.mjs';
import Minus from 'lucide/dist/esm/icons/minus.mjs';
import Search from 'lucide/dist/esm/icons/search.mjs';
import Folder from 'lucide/dist/esm/icons/folder.mjs';
import FolderOpen from 'lucide/dist/esm/icons/folder-open.mjs';
import FolderPlus from 'lucide/dist/esm/icons/folder-plus.mjs';
import File from 'lucide/dist/esm/icons/file.mjs';
import FileText from 'lucide/dist/esm/icons/file-text.mjs';
import Files from 'lucide/dist/esm/icons/files.mjs';
import Copy from 'lucide/dist/esm/icons/copy.mjs';
import Scissors from 'lucide/dist/esm/icons/scissors.mjs';
import ClipboardPaste from 'lucide/dist/esm/icons/clipboard-paste.mjs';
import Trash2 from 'lucide/dist/esm/icons/trash.mjs';
import Download from 'lucide/dist/esm/icons/download.mjs';
import Upload from 'lucide/dist/esm/icons/upload.mjs';
import RefreshCw from 'lucide/dist/esm/icons/refresh-cw.mjs';
import RotateCcw from 'lucide/dist/esm/icons/rotate-ccw.mjs';
import Undo2 from 'lucide/dist/esm/icons/undo-2.mjs';
import Pencil from 'lucide/dist/esm/icons/pencil.mjs';
import Save from 'lucide/dist/esm/icons/save.mjs';
import Star from 'lucide/dist/esm/icons/star.mjs';
import Bookmark from 'lucide/dist/esm/icons/bookmark.mjs';
import History from 'lucide/dist/esm/icons/rotate-ccw-clock.mjs';
import Clock from 'lucide/dist/esm/icons/clock.mjs';
import Calendar from 'lucide/dist/esm/icons/calendar.mjs';
import Play from 'lucide/dist/esm/icons/play.mjs';
import Square from 'lucide/dist/esm/icons/square.mjs';
import Pause from 'lucide/dist/esm/icons/pause.mjs';
import LoaderCircle from 'lucide/dist/esm/icons/loader-circle.mjs';
import Settings from 'lucide/dist/esm/icons/settings.mjs';
import Palette from 'lucide/dist/esm/icons/palette.mjs';
import Sun from 'lucide/dist/esm/icons/sun.mjs';
import Moon from 'lucide/dist/esm/icons/moon.mjs';
import Contrast from 'lucide/dist/esm/icons/contrast.mjs';
import Monitor from 'lucide/dist/esm/icons/monitor.mjs';
import Server from 'lucide/dist/esm/icons/server.mjs';
import Terminal from 'lucide/dist/esm/icons/terminal.mjs';
import Keyboard from 'lucide/dist/esm/icons/keyboard.mjs';
import Database from 'lucide/dist/esm/icons/database.mjs';
import Puzzle from 'lucide/dist/esm/icons/puzzle.mjs';
import Package from 'lucide/dist/esm/icons/package.mjs';
import HardDrive from 'lucide/dist/esm/icons/hard-drive.mjs';
import Laptop from 'lucide/dist/esm/icons/laptop.mjs';
import Plug from 'lucide/dist/esm/icons/plug.mjs';
import Unplug from 'lucide/dist/esm/icons/unplug.mjs';
import Power from 'lucide/dist/esm/icons/power.mjs';
import LogOut from 'lucide/dist/esm/icons/log-out.mjs';
import Lock from 'lucide/dist/esm/icons/lock.mjs';
import KeyRound from 'lucide/dist/esm/icons/key-round.mjs';
import ShieldCheck from 'lucide/dist/esm/icons/shield-check.mjs';
import Eye from 'lucide/dist/esm/icons/eye.mjs';
import EyeOff from 'lucide/dist/esm/icons/eye-off.mjs';
import Link from 'lucide/dist/esm/icons/link.mjs';
import ExternalLink from 'lucide/dist/esm/icons/external-link.mjs';
import Globe from 'lucide/dist/esm/icons/globe.mjs';
import Languages from 'lucide/dist/esm/icons/languages.mjs';
import Bug from 'lucide/dist/esm/icons/bug.mjs';
import GitBranch from 'lucide/dist/esm/icons/git-branch.mjs';
import List from 'lucide/dist/esm/icons/list.mjs';
import ChevronDown from 'lucide/dist/esm/icons/chevron-down.mjs';
import ChevronUp from 'lucide/dist/esm/icons/chevron-up.mjs';
import ChevronLeft from 'lucide/dist/esm/icons/chevron-left.mjs';
import ChevronRight from 'lucide/dist/esm/icons/chevron-right.mjs';
import ArrowLeft from 'lucide/dist/esm/icons/arrow-left.mjs';
import ArrowRight from 'lucide/dist/esm/icons/arrow-right.mjs';
import ArrowUp from 'lucide/dist/esm/icons/arrow-up.mjs';
import ArrowDown from 'lucide/dist/esm/icons/arrow-down.mjs';
import Sparkles from 'lucide/dist/esm/icons/sparkles.mjs';
import type { IconNode } from './icon-node';

export const CORE_ICONS: Readonly<Record<string, IconNode>> = {
  check: Check,
  'alert-circle': AlertCircle,
  'alert-triangle': AlertTriangle,
  info: Info,
  'circle-check': CircleCheck,
  'circle-x': CircleX,
  x: X,
  plus: Plus,
  minus: Minus,
  search: Search,
  folder: Folder,
  'folder-open': FolderOpen,
  'folder-plus': FolderPlus,
  file: File,
  'file-text': FileText,
  files: Files,
  copy: Copy,
  scissors: Scissors,
  'clipboard-paste': ClipboardPaste,
  'trash-2': Trash2,
  download: Download,
  upload: Upload,
  'refresh-cw': RefreshCw,
  'rotate-ccw': RotateCcw,
  'undo-2': Undo2,
  pencil: Pencil,
  save: Save,
  star: Star,
  bookmark: Bookmark,
  history: History,
  clock: Clock,
  calendar: Calendar,
  play: Play,
  square: Square,
  pause: Pause,
  'loader-circle': LoaderCircle,
  settings: Settings,
  palette: Palette,
  sun: Sun,
  moon: Moon,
  contrast: Contrast,
  monitor: Monitor,
  server: Server,
  terminal: Terminal,
  keyboard: Keyboard,
  database: Database,
  puzzle: Puzzle,
  package: Package,
  'hard-drive': HardDrive,
  laptop: Laptop,
  plug: Plug,
  unplug: Unplug,
  power: Power,
  'log-out': LogOut,
  lock: Lock,
  'key-round': KeyRound,
  'shield-check': ShieldCheck,
  eye: Eye,
  'eye-off': EyeOff,
  link: Link,
  'external-link': ExternalLink,
  globe: Globe,
  languages: Languages,
  bug: Bug,
  'git-branch': GitBranch,
  list: List,
  'chevron-down': ChevronDown,
  'chevron-up': ChevronUp,
  'chevron-left': ChevronLeft,
  'chevron-right': ChevronRight,
  'arrow-left': ArrowLeft,
  'arrow-right': ArrowRight,
  'arrow-up': ArrowUp,
  'arrow-down': ArrowDown,
  sparkles: Sparkles,
};
