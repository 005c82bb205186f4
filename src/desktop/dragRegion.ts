// Moving a window whose title bar is hidden: a primary-button press on an
// element marked as a drag region asks the host to start a window move.
import { hostWindow } from "./shell";

export const DRAG_REGION_ATTRIBUTE = "data-tdl-drag-region";

const CLICKABLE = 'button, a, input, textarea, select, [role="button"], [data-no-window-drag]';

/** Whether a press on `target` should move the window. */
export function startsWindowDrag(button: number, target: Element | null): boolean {
  if (button !== 0 || !target) return false;
  const region = target.closest(`[${DRAG_REGION_ATTRIBUTE}]`);
  if (!region) return false;
  const control = target.closest(CLICKABLE);
  return !control || !region.contains(control) || control === region;
}

/** Installs one listener for every drag region of the page; returns its removal. */
export function installWindowDragRegions(doc: Document = document): () => void {
  const onMouseDown = (event: MouseEvent) => {
    if (!startsWindowDrag(event.button, event.target as Element | null)) return;
    hostWindow.startDragging().catch(() => {
      // A refused drag changes nothing.
    });
  };
  doc.addEventListener("mousedown", onMouseDown);
  return () => doc.removeEventListener("mousedown", onMouseDown);
}
