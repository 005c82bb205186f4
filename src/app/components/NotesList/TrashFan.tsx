// The Trash button and the arc of recently deleted notes above it.

import { forwardRef, useEffect, useRef, useState } from "react";
import { AnimatePresence, motion } from "motion/react";
import type { StoreNote } from "../../store";
import { emptyTrashLabel, fanItemPlacement, trashBadge } from "../../lib/noteListFilter";
import { fanDateLabel } from "../../lib/notePreview";

const FAN_SIZE = 8;

export interface TrashFanProps {
  trash: readonly StoreNote[];
  dragging: boolean;
  overTrash: boolean;
  onOpenFromTrash(note: StoreNote): void;
  onRestoreFromTrash(note: StoreNote): void;
  onDeleteFromTrash(id: string): void;
  onEmptyTrash?: () => void;
  open: boolean;
  onOpenChange(open: boolean): void;
}

export const TrashFan = forwardRef<HTMLButtonElement, TrashFanProps>(function TrashFan(props, buttonRef) {
  const { trash, dragging, overTrash, open, onOpenChange } = props;
  const [hover, setHover] = useState(false);
  const [armed, setArmed] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const shown = trash.slice(0, FAN_SIZE);
  const badge = trashBadge(trash.length);

  const close = () => {
    onOpenChange(false);
    setArmed(false);
  };

  useEffect(() => {
    if (!open) {
      setArmed(false);
      return;
    }
    const onPointer = (e: PointerEvent) => {
      if (!root.current?.contains(e.target as Node)) close();
    };
    // Ahead of every other Escape handler while the fan is open.
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      e.stopImmediatePropagation();
      close();
      const button = typeof buttonRef === "function" ? null : buttonRef?.current;
      button?.focus();
    };
    document.addEventListener("pointerdown", onPointer, true);
    window.addEventListener("keydown", onKey, true);
    return () => {
      document.removeEventListener("pointerdown", onPointer, true);
      window.removeEventListener("keydown", onKey, true);
    };
  });

  const tone = hover || dragging || overTrash ? "is-danger" : trash.length > 0 || open ? "is-active" : "";
  const scale = overTrash ? 1.12 : dragging ? 1.06 : 1;
  const emptySlot = shown.length;

  return (
    <div className="tdl-trash" ref={root}>
      <AnimatePresence>
        {open && (
          <div className="tdl-fan" role="list" aria-label="Recently deleted">
            {shown.length === 0 && (
              <motion.div className="tdl-fan-item is-empty" style={{ bottom: 42 }} initial={{ opacity: 0, y: 10 }} animate={{ opacity: 1, y: 0 }} exit={{ opacity: 0 }}>
                No deleted notes
              </motion.div>
            )}
            {shown.map((note, i) => {
              const at = fanItemPlacement(i);
              const title = note.title.trim() || "Untitled";
              const openIt = () => {
                props.onOpenFromTrash(note);
                close();
              };
              return (
                <motion.div
                  key={note.id}
                  role="listitem"
                  className="tdl-fan-item"
                  tabIndex={0}
                  aria-label={`Open “${title}” from trash`}
                  style={{ bottom: at.bottom, left: at.shiftX, rotate: at.rotate }}
                  initial={{ opacity: 0, y: 16 }}
                  animate={{ opacity: 1, y: 0, transition: { delay: at.delayMs / 1000 } }}
                  exit={{ opacity: 0, y: 8 }}
                  onClick={openIt}
                  onKeyDown={(e) => {
                    if ((e.key === "Enter" || e.key === " ") && e.target === e.currentTarget) {
                      e.preventDefault();
                      openIt();
                    }
                  }}
                >
                  <i className="ri-file-text-line" aria-hidden="true" />
                  <span className="tdl-fan-text">
                    <span className="tdl-fan-title">{title}</span>
                    <span className="tdl-fan-date">{fanDateLabel(note.updatedAt)}</span>
                  </span>
                  <button
                    type="button"
                    title="Restore"
                    aria-label={`Restore “${title}”`}
                    onClick={(e) => {
                      e.stopPropagation();
                      props.onRestoreFromTrash(note);
                    }}
                  >
                    <i className="ri-arrow-go-back-line" aria-hidden="true" />
                  </button>
                  <button
                    type="button"
                    title="Delete Permanently"
                    aria-label={`Permanently delete “${title}”`}
                    onClick={(e) => {
                      e.stopPropagation();
                      props.onDeleteFromTrash(note.id);
                    }}
                  >
                    <i className="ri-delete-bin-2-line" aria-hidden="true" />
                  </button>
                </motion.div>
              );
            })}
            {shown.length > 0 && props.onEmptyTrash && (
              <motion.button
                type="button"
                className={`tdl-fan-empty${armed ? " is-armed" : ""}`}
                style={{
                  bottom: fanItemPlacement(emptySlot).bottom,
                  left: fanItemPlacement(emptySlot).shiftX,
                  rotate: fanItemPlacement(emptySlot).rotate,
                }}
                initial={{ opacity: 0, y: 16 }}
                animate={{ opacity: 1, y: 0, transition: { delay: fanItemPlacement(emptySlot).delayMs / 1000 } }}
                exit={{ opacity: 0 }}
                onClick={() => {
                  if (!armed) return setArmed(true);
                  props.onEmptyTrash?.();
                  close();
                }}
              >
                {emptyTrashLabel(armed, trash.length)}
              </motion.button>
            )}
          </div>
        )}
      </AnimatePresence>
      <motion.button
        ref={buttonRef}
        type="button"
        className={`tdl-trash-button ${tone}`}
        title="Recently Deleted"
        aria-expanded={open}
        animate={{ scale }}
        transition={{ type: "spring", stiffness: 400, damping: 24 }}
        onPointerEnter={() => setHover(true)}
        onPointerLeave={() => setHover(false)}
        onClick={() => (open ? close() : onOpenChange(true))}
      >
        {hover && !dragging && !overTrash && <span className="tdl-trash-pill" aria-hidden="true" />}
        <i className="ri-delete-bin-line" aria-hidden="true" />
        <span>Trash</span>
        {badge && <span className="tdl-trash-badge">{badge}</span>}
      </motion.button>
    </div>
  );
});
