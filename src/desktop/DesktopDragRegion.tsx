import { DRAG_REGION_ATTRIBUTE } from "./dragRegion";

/** The invisible strip across the top of the main window that moves the window. */
export function DesktopDragRegion() {
  return <div className="tdl-drag-strip" {...{ [DRAG_REGION_ATTRIBUTE]: "" }} aria-hidden="true" />;
}
