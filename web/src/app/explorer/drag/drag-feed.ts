// A drag of server rows reported to the back end, which hands it to the window under the pointer.
import { call, type ArgsOf } from '../../core/commands';

/** Reports the drag; on a drop, the label of the window that took the entries, or null. */
export function feedDrag(args: ArgsOf<'drag_feed'>): Promise<string | null> {
  return call('drag_feed', args);
}
