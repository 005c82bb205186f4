// The grid of cards. Only the rows near the viewport are rendered, so a
// library of thousands of notes paints and scrolls like a small one; arrow
// keys scroll the target card into view before focusing it.

import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { arrowTarget, GRID_GAP, gridColumns, visibleCards, type ListLayout } from "../../lib/noteListFilter";

const PAD_SIDE = 4;
const PAD_TOP = 4;
const PAD_BOTTOM = 24;
const CARD_RATIO = 1.35;

export interface NoteGridProps<T extends { id: string }> {
  items: readonly T[];
  layout: ListLayout;
  renderCard(item: T, index: number): ReactNode;
  /** Shown instead of cards (placeholders, the empty line). */
  children?: ReactNode;
  onBackgroundClick(): void;
  gridRef?: React.RefObject<HTMLDivElement | null>;
}

export function NoteGrid<T extends { id: string }>({ items, layout, renderCard, children, onBackgroundClick, gridRef }: NoteGridProps<T>) {
  const own = useRef<HTMLDivElement>(null);
  const scroller = gridRef ?? own;
  const [box, setBox] = useState({ width: 0, height: 0, scrollTop: 0 });
  const [pendingFocus, setPendingFocus] = useState<number | null>(null);

  useLayoutEffect(() => {
    const el = scroller.current;
    if (!el) return;
    const measure = () => setBox((b) => ({ ...b, width: el.clientWidth, height: el.clientHeight }));
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, [scroller]);

  const columns = gridColumns(layout, box.width);
  const cardWidth = Math.max(0, (box.width - 2 * PAD_SIDE - GRID_GAP * (columns - 1)) / columns);
  const cardHeight = cardWidth / CARD_RATIO;
  const pitch = cardHeight + GRID_GAP;
  const rows = Math.ceil(items.length / columns);
  const total = rows > 0 ? PAD_TOP + rows * pitch - GRID_GAP + PAD_BOTTOM : 0;
  const range = visibleCards(Math.max(0, box.scrollTop - PAD_TOP), box.height, cardHeight, columns, items.length);

  const scrollToIndex = useCallback(
    (i: number) => {
      const el = scroller.current;
      if (!el) return;
      const top = PAD_TOP + Math.floor(i / columns) * pitch;
      if (top < el.scrollTop) el.scrollTop = top - PAD_TOP;
      else if (top + cardHeight > el.scrollTop + el.clientHeight) el.scrollTop = top + cardHeight - el.clientHeight + PAD_BOTTOM;
    },
    [scroller, columns, pitch, cardHeight],
  );

  useEffect(() => {
    if (pendingFocus === null) return;
    const card = scroller.current?.querySelector<HTMLElement>(`[data-index="${pendingFocus}"] [data-note-card]`);
    if (card) {
      card.focus({ preventScroll: true });
      setPendingFocus(null);
    }
  });

  const onKeyDown = (e: React.KeyboardEvent) => {
    const cell = (e.target as HTMLElement).closest<HTMLElement>("[data-index]");
    if (!cell || !(e.target as HTMLElement).hasAttribute("data-note-card")) return;
    const next = arrowTarget(e.key, Number(cell.dataset.index), items.length, columns);
    if (next === null) return;
    e.preventDefault();
    scrollToIndex(next);
    setPendingFocus(next);
  };

  return (
    <div
      ref={scroller}
      className="tdl-grid"
      tabIndex={-1}
      onScroll={(e) => {
        const top = e.currentTarget.scrollTop;
        setBox((b) => (b.scrollTop === top ? b : { ...b, scrollTop: top }));
      }}
      onKeyDown={onKeyDown}
      onClick={(e) => e.target === e.currentTarget && onBackgroundClick()}
    >
      {children ?? (
        <div className="tdl-grid-inner" style={{ height: total }} onClick={(e) => e.target === e.currentTarget && onBackgroundClick()}>
          {cardWidth > 0 &&
            items.slice(range.first, range.last + 1).map((item, k) => {
              const i = range.first + k;
              const x = PAD_SIDE + (i % columns) * (cardWidth + GRID_GAP);
              const y = PAD_TOP + Math.floor(i / columns) * pitch;
              return (
                <div
                  key={item.id}
                  className="tdl-grid-cell"
                  data-index={i}
                  style={{ transform: `translate(${x}px, ${y}px)`, width: cardWidth, height: cardHeight }}
                >
                  {renderCard(item, i)}
                </div>
              );
            })}
        </div>
      )}
    </div>
  );
}

/** Moves focus to the first card (scrolling to it) or to the grid itself. */
export function focusFirstCard(grid: HTMLDivElement | null): void {
  if (!grid) return;
  grid.scrollTop = 0;
  const card = grid.querySelector<HTMLElement>('[data-index="0"] [data-note-card]');
  (card ?? grid).focus();
}
