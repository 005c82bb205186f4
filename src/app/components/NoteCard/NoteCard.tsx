// One note of the library as a card: title, text or checklist preview, up to
// two pictures, and a footer with the date, badges and the category chip.
// The card never writes data; every change leaves through a callback.

import { memo, useRef, useState, type MouseEvent as ReactMouseEvent } from "react";
import { createPortal } from "react-dom";
import { motion, useMotionValue, useSpring, useTransform } from "motion/react";
import type { Note } from "../../lib/note";
import { isLocalNoteId } from "../../lib/note";
import type { ConflictChoice } from "../../lib/conflicts";
import { cardDateLabel, cardImages, isPublishedNote, leadingChecklist, makePreview } from "../../lib/notePreview";
import { isNearBin, isOverRect, type RectLike } from "../../lib/trashDrag";
import { CategoryMenu } from "./CategoryMenu";
import { conflictKind } from "../../lib/vaultRecords";
import { ConflictMenu } from "./ConflictMenu";
import { getCategoryIcon } from "../../lib/categoryIcons";
import { currentPlatformWords } from "../Chrome/platformWords";
import { useFittedLines } from "./fittedLines";
import "./NoteCard.css";

const LONG_PRESS_MS = 240;
const TOUCH_SLOP_PX = 8;

export interface NoteCardProps {
  note: Note;
  onClick: (event: ReactMouseEvent<HTMLElement>) => void;
  index: number;
  selected?: boolean;
  onChangeCategory?: (category: string) => void;
  categoryOptions?: readonly string[];
  getTrashRect?: () => RectLike | null;
  onDropToTrash?: () => void;
  onDragActiveChange?: (active: boolean) => void;
  onOverTrashChange?: (over: boolean) => void;
  onResolveConflict?: (choice: ConflictChoice) => Promise<unknown> | void;
}

interface DragState {
  grabX: number;
  grabY: number;
  x: number;
  y: number;
  width: number;
  height: number;
  near: boolean;
}

/**
 * The first screen of cards enters one after another; cards scrolled into
 * view later (the grid renders only what is near) enter at once.
 */
const entranceDelay = (index: number) => (index <= 12 ? index * 0.04 : 0);

function CardBody({ note, compact, hasPictures }: { note: Note; compact?: boolean; hasPictures: boolean }) {
  const checklist = compact ? null : leadingChecklist(note.content);
  const preview = makePreview(note.content);
  if (checklist && checklist.length > 0) {
    const limit = hasPictures ? 3 : 6;
    const shown = checklist.slice(0, limit);
    return (
      <ul className="tdl-card-checklist">
        {shown.map((item, i) => (
          <li key={i} className={item.checked ? "is-checked" : undefined}>
            <span className="tdl-card-glyph">{item.checked ? "- [x]" : "- [ ]"}</span>
            <span className="tdl-card-task">{item.text || "Untitled task"}</span>
          </li>
        ))}
        {checklist.length > limit && <li className="tdl-card-more">+{checklist.length - limit} more</li>}
      </ul>
    );
  }
  return <TextPreview text={preview || "Start writing…"} maxLines={compact ? 2 : hasPictures ? 3 : 6} />;
}

/** The preview takes the room under the title and shows as many whole lines as fit there. */
function TextPreview({ text, maxLines }: { text: string; maxLines: number }) {
  const room = useRef<HTMLDivElement>(null);
  const lines = useFittedLines(room, maxLines);
  return (
    <div ref={room} className="tdl-card-preview-room">
      {lines > 0 && (
        <p className="tdl-card-preview" style={{ WebkitLineClamp: lines }}>
          {text}
        </p>
      )}
    </div>
  );
}

function Pictures({ images }: { images: string[] }) {
  const [front, back] = images;
  return (
    <div className="tdl-card-pictures" aria-hidden="true">
      <img className={`tdl-card-photo is-back${back ? "" : " is-repeat"}`} src={back ?? front} alt="" loading="lazy" draggable={false} />
      <img className="tdl-card-photo is-front" src={front} alt="" loading="lazy" draggable={false} />
    </div>
  );
}

function NoteCardView(props: NoteCardProps) {
  const { note, onClick, index, selected = false, getTrashRect, onResolveConflict, onChangeCategory } = props;
  const host = useRef(props);
  host.current = props;
  const card = useRef<HTMLDivElement>(null);
  const [hovered, setHovered] = useState(false);
  const [drag, setDrag] = useState<DragState | null>(null);
  const suppressClick = useRef(false);

  const tiltX = useMotionValue(0);
  const tiltY = useMotionValue(0);
  const rotateX = useSpring(useTransform(tiltY, [-0.5, 0.5], [7, -7]), { stiffness: 420, damping: 32 });
  const rotateY = useSpring(useTransform(tiltX, [-0.5, 0.5], [-7, 7]), { stiffness: 420, damping: 32 });
  const glareX = useSpring(useTransform(tiltX, [-0.5, 0.5], [12, 88]), { stiffness: 260, damping: 26, mass: 0.4 });
  const glareY = useSpring(useTransform(tiltY, [-0.5, 0.5], [12, 88]), { stiffness: 260, damping: 26, mass: 0.4 });
  const glare = useTransform(
    [glareX, glareY] as never,
    ([x, y]: number[]) => `radial-gradient(circle at ${x}% ${y}%, rgba(255,255,255,0.08), transparent 42%)`,
  );

  const images = cardImages(note);
  const hasPictures = images.length > 0;
  const title = note.title.trim() || "Untitled";
  const category = note.category || "uncategorized";
  const conflict = !!note.conflictServer;

  const resetTilt = () => {
    tiltX.set(0);
    tiltY.set(0);
  };

  const onPointerMove = (e: React.PointerEvent) => {
    if (drag || e.pointerType !== "mouse") return;
    const box = card.current?.getBoundingClientRect();
    if (!box) return;
    if (!hovered) setHovered(true);
    tiltX.set((e.clientX - box.left) / box.width - 0.5);
    tiltY.set((e.clientY - box.top) / box.height - 0.5);
  };

  // Dragging to the trash: a press and a move with a mouse, a still long press on touch.
  const onPointerDown = (e: React.PointerEvent) => {
    if (!getTrashRect || e.button !== 0) return;
    if ((e.target as HTMLElement).closest("[data-card-control]")) return;
    const box = card.current?.getBoundingClientRect();
    if (!box) return;
    const startX = e.clientX;
    const startY = e.clientY;
    const grab = { grabX: startX - box.left, grabY: startY - box.top, width: box.width, height: box.height };
    const coarse = e.pointerType !== "mouse";
    let started = false;
    let timer: ReturnType<typeof setTimeout> | null = null;

    const begin = (x: number, y: number) => {
      started = true;
      setHovered(false);
      resetTilt();
      host.current.onDragActiveChange?.(true);
      setDrag({ ...grab, x, y, near: false });
    };
    let over = false;
    const move = (ev: PointerEvent) => {
      if (!started) {
        const dx = Math.abs(ev.clientX - startX);
        const dy = Math.abs(ev.clientY - startY);
        if (coarse) {
          if (dx > TOUCH_SLOP_PX || dy > TOUCH_SLOP_PX) finish(null);
          return;
        }
        if (dx < 3 && dy < 3) return;
        begin(ev.clientX, ev.clientY);
      }
      ev.preventDefault();
      const rect = host.current.getTrashRect?.() ?? null;
      const nowOver = !!rect && isOverRect(ev.clientX, ev.clientY, rect);
      if (nowOver !== over) {
        over = nowOver;
        host.current.onOverTrashChange?.(over);
      }
      setDrag((d) => (d ? { ...d, x: ev.clientX, y: ev.clientY, near: isNearBin(ev.clientX, ev.clientY, rect) } : d));
    };
    const finish = (ev: PointerEvent | null) => {
      if (timer) clearTimeout(timer);
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
      window.removeEventListener("pointercancel", cancel);
      if (!started) return;
      const near = !!ev && isNearBin(ev.clientX, ev.clientY, host.current.getTrashRect?.() ?? null);
      setDrag(null);
      if (over) host.current.onOverTrashChange?.(false);
      host.current.onDragActiveChange?.(false);
      suppressClick.current = true;
      setTimeout(() => (suppressClick.current = false), 0);
      if (near) host.current.onDropToTrash?.();
    };
    const up = (ev: PointerEvent) => finish(ev);
    const cancel = () => finish(null);
    window.addEventListener("pointermove", move, { passive: false });
    window.addEventListener("pointerup", up);
    window.addEventListener("pointercancel", cancel);
    if (coarse) {
      timer = setTimeout(() => {
        navigator.vibrate?.(12);
        begin(startX, startY);
      }, LONG_PRESS_MS);
    }
  };

  const dragging = drag !== null;
  const near = drag?.near ?? false;
  const className = [
    "tdl-card",
    hovered && !dragging ? "is-hovered" : "",
    selected ? "is-selected" : "",
    dragging ? "is-dragging" : "",
  ]
    .filter(Boolean)
    .join(" ");

  return (
    <>
      <motion.div
        ref={card}
        role="button"
        tabIndex={0}
        data-note-card=""
        data-note-id={note.id}
        aria-label={`Open note: ${title}`}
        className={className}
        style={{ rotateX, rotateY, transformPerspective: 1000 }}
        initial={{ opacity: 0, y: 14 }}
        animate={{ opacity: 1, y: 0, scale: dragging ? 1.04 : hovered ? 1.015 : 1 }}
        transition={{
          opacity: { duration: 0.28, delay: entranceDelay(index) },
          y: { duration: 0.28, delay: entranceDelay(index) },
          scale: { type: "spring", stiffness: 400, damping: 28 },
        }}
        onPointerMove={onPointerMove}
        onPointerLeave={() => {
          setHovered(false);
          resetTilt();
        }}
        onPointerDown={onPointerDown}
        onClick={(e) => {
          if (suppressClick.current) return;
          onClick(e);
        }}
        onKeyDown={(e) => {
          if ((e.key === "Enter" || e.key === " ") && e.target === e.currentTarget) {
            e.preventDefault();
            onClick(e as unknown as ReactMouseEvent<HTMLElement>);
          }
        }}
      >
        <div className="tdl-card-body">
          <h3 className="tdl-card-title">{title}</h3>
          <CardBody note={note} hasPictures={hasPictures} />
        </div>
        {hasPictures && <Pictures images={images} />}
        <div className="tdl-card-footer">
          <div className="tdl-card-meta">
            <span className="tdl-card-date">{cardDateLabel(note.createdAt)}</span>
            {isLocalNoteId(note.id) && (
              <span className="tdl-card-badge" title={`Plaintext file on ${currentPlatformWords().thisComputer} (not encrypted, not synced)`}>
                Local
              </span>
            )}
            {conflict && <ConflictMenu onResolve={onResolveConflict} hasConflict={conflict} kind={conflictKind(note.conflictServer)} />}
          </div>
          <CategoryMenu
            category={category}
            published={isPublishedNote(note)}
            options={props.categoryOptions}
            onChange={onChangeCategory}
          />
        </div>
        <motion.div
          className="tdl-card-glare"
          style={{ background: glare }}
          animate={{ opacity: hovered && !dragging ? 1 : 0 }}
          transition={{ duration: 0.25 }}
        />
      </motion.div>
      {drag &&
        createPortal(
          <div
            className={`tdl-card tdl-card-ghost${near ? " is-near" : ""}`}
            style={{ left: drag.x - drag.grabX, top: drag.y - drag.grabY, width: drag.width, height: drag.height }}
            aria-hidden="true"
          >
            <div className="tdl-card-body">
              <h3 className="tdl-card-title is-compact">{title}</h3>
              <CardBody note={note} compact hasPictures={false} />
            </div>
            <div className="tdl-card-footer">
              <span className="tdl-card-date">{cardDateLabel(note.createdAt)}</span>
              <span className="tdl-card-chip">
                <i className={getCategoryIcon(category)} aria-hidden="true" />
                <span className="tdl-card-chip-name">{category}</span>
              </span>
            </div>
            <div className="tdl-card-wash" />
          </div>,
          document.body,
        )}
    </>
  );
}

function sameOptions(a?: readonly string[], b?: readonly string[]): boolean {
  if (a === b) return true;
  if (!a || !b || a.length !== b.length) return false;
  return a.every((x, i) => x === b[i]);
}

/** Redrawn only when something the card shows changed; callbacks are ignored. */
export function cardPropsEqual(a: NoteCardProps, b: NoteCardProps): boolean {
  const n = a.note;
  const m = b.note;
  return (
    n.id === m.id &&
    n.title === m.title &&
    n.content === m.content &&
    n.category === m.category &&
    n.thumbnailUrl === m.thumbnailUrl &&
    n.updatedAt === m.updatedAt &&
    n.publishedSlug === m.publishedSlug &&
    n.isPublished === m.isPublished &&
    conflictKind(n.conflictServer) === conflictKind(m.conflictServer) &&
    a.selected === b.selected &&
    a.index === b.index &&
    !!a.getTrashRect === !!b.getTrashRect &&
    sameOptions(a.categoryOptions, b.categoryOptions)
  );
}

export const NoteCard = memo(NoteCardView, cardPropsEqual);

/** The placeholder shown while notes load. */
export function SkeletonCard({ index = 0 }: { index?: number }) {
  return (
    <motion.div
      className="tdl-card tdl-card-skeleton"
      aria-hidden="true"
      initial={{ opacity: 0 }}
      animate={{ opacity: 1 }}
      transition={{ duration: 0.3, delay: index * 0.05 }}
    >
      <div className="tdl-card-body">
        <div className="tdl-skel-bar" style={{ width: "70%", height: 18 }} />
        <div className="tdl-skel-bar" style={{ width: "90%", height: 12 }} />
        <div className="tdl-skel-bar" style={{ width: "80%", height: 12 }} />
      </div>
      <div className="tdl-card-footer tdl-skel-footer" />
    </motion.div>
  );
}
