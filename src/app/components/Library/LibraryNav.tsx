// The category navigation: a dock-like column in the sidebar (the row under
// the mouse magnifies, the column bows towards it, far rows blur), or a row
// of chips in narrow windows.

import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from "react";
import { animate, motion, useMotionValue, useSpring, useTransform, type MotionValue } from "motion/react";
import { getCategoryIcon } from "../../lib/categoryIcons";
import { navNeedsScroll, navRowEffect, navStrength } from "../../lib/libraryNav";
import { usePrefersReducedMotion } from "../../hooks/usePrefersReducedMotion";
import "./Library.css";

export interface NavItem {
  label: string;
  /** The filter value: a lower-cased category, or null for Home. */
  value: string | null;
  /** Custom SVG body of a user category, drawn in the text colour. */
  svg?: string;
}

export interface LibraryNavProps {
  items: readonly NavItem[];
  selected: string | null;
  onChoose(value: string | null): void;
}

function selectedIndex(items: readonly NavItem[], selected: string | null): number {
  const i = items.findIndex((item) => item.value === selected);
  return i >= 0 ? i : 0;
}

function ItemIcon({ item, size, filled }: { item: NavItem; size: number; filled: boolean }) {
  if (item.value === null) {
    return <i className={filled ? "ri-home-5-fill" : "ri-home-5-line"} style={{ fontSize: size }} aria-hidden="true" />;
  }
  if (item.svg) {
    return (
      <svg width={size} height={size} viewBox="0 0 24 24" fill="currentColor" aria-hidden="true" dangerouslySetInnerHTML={{ __html: item.svg }} />
    );
  }
  return <i className={getCategoryIcon(item.label, filled)} style={{ fontSize: size }} aria-hidden="true" />;
}

interface NavRowProps {
  item: NavItem;
  focused: boolean;
  selected: boolean;
  anchor: MotionValue<number>;
  depth: MotionValue<number>;
  strength: number;
  onEnter(): void;
  onClick(): void;
  onKeyDown(e: ReactKeyboardEvent<HTMLButtonElement>): void;
}

/** One row of the navigation. */
export function NavRow({ item, focused, selected, anchor, depth, strength, onEnter, onClick, onKeyDown }: NavRowProps) {
  const row = useRef<HTMLButtonElement>(null);
  const centre = useRef(0);
  const measure = () => {
    const box = row.current?.getBoundingClientRect();
    if (box) centre.current = box.top + box.height / 2;
  };
  useLayoutEffect(measure);
  const effect = (a: number, d: number) => {
    measure();
    return navRowEffect(centre.current - a, strength, d);
  };
  const scale = useTransform([anchor, depth] as never, ([a, d]: number[]) => effect(a, d).scale);
  const x = useTransform([anchor, depth] as never, ([a, d]: number[]) => effect(a, d).shift);
  const filter = useTransform([anchor, depth] as never, ([a, d]: number[]) => `blur(${effect(a, d).blur}px)`);
  const opacity = useTransform([anchor, depth] as never, ([a, d]: number[]) => effect(a, d).opacity);
  return (
    <motion.button
      ref={row}
      type="button"
      className={`tdl-nav-row${focused ? " is-focused" : ""}${selected ? " is-selected" : ""}`}
      aria-current={selected ? "page" : undefined}
      style={{ scale, x, filter, opacity, transformOrigin: "left center" }}
      onPointerEnter={onEnter}
      onFocus={onEnter}
      onClick={onClick}
      onKeyDown={onKeyDown}
    >
      <ItemIcon item={item} size={22} filled={selected} />
      <span>{item.label}</span>
    </motion.button>
  );
}

export function LibraryNav({ items, selected, onChoose }: LibraryNavProps) {
  const reduced = usePrefersReducedMotion();
  const nav = useRef<HTMLElement>(null);
  const [marked, setMarked] = useState<number | null>(null);
  const [scrolls, setScrolls] = useState(false);
  const anchorTarget = useMotionValue(0);
  const anchor = useSpring(anchorTarget, { stiffness: 550, damping: 45 });
  const depthTarget = useMotionValue(0);
  const depth = useSpring(depthTarget, { stiffness: 300, damping: 30 });
  const aimed = useRef(false);
  const chosen = selectedIndex(items, selected);

  // Aim the anchor at the selected row while the pointer is away; the first aim jumps.
  const aimAtSelected = () => {
    if (depthTarget.get() !== 0) return;
    const rowEl = nav.current?.querySelectorAll<HTMLElement>(".tdl-nav-row")[chosen];
    if (!rowEl) return;
    const box = rowEl.getBoundingClientRect();
    const target = box.top + box.height / 2;
    if (!aimed.current) {
      aimed.current = true;
      anchorTarget.jump(target);
      anchor.jump(target);
    } else anchorTarget.set(target);
  };
  useLayoutEffect(aimAtSelected);

  useEffect(() => {
    const el = nav.current;
    if (!el) return;
    const decide = () => setScrolls(navNeedsScroll(el.scrollHeight, el.clientHeight));
    decide();
    const observer = new ResizeObserver(decide);
    observer.observe(el);
    const onScroll = () => aimAtSelected();
    el.addEventListener("scroll", onScroll, { passive: true });
    window.addEventListener("resize", aimAtSelected);
    return () => {
      observer.disconnect();
      el.removeEventListener("scroll", onScroll);
      window.removeEventListener("resize", aimAtSelected);
    };
  });

  const focusRow = (i: number) => nav.current?.querySelectorAll<HTMLElement>(".tdl-nav-row")[i]?.focus();
  const onKeyDown = (i: number) => (e: ReactKeyboardEvent<HTMLButtonElement>) => {
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      focusRow(Math.max(0, Math.min(items.length - 1, i + (e.key === "ArrowDown" ? 1 : -1))));
    }
  };

  return (
    <nav
      ref={nav}
      className={`tdl-nav${scrolls ? " is-scrolling" : ""}`}
      aria-label="Categories"
      onPointerMove={(e) => {
        if (e.pointerType !== "mouse") return;
        anchorTarget.set(e.clientY);
        if (!reduced) depthTarget.set(1);
      }}
      onPointerLeave={() => {
        depthTarget.set(0);
        setMarked(null);
        aimAtSelected();
      }}
      onBlur={(e) => {
        if (!nav.current?.contains(e.relatedTarget as Node)) setMarked(null);
      }}
    >
      {items.map((item, i) => (
        <NavRow
          key={item.value ?? "__home"}
          item={item}
          focused={(marked ?? chosen) === i}
          selected={i === chosen}
          anchor={anchor}
          depth={depth}
          strength={navStrength(scrolls)}
          onEnter={() => setMarked(i)}
          onClick={() => onChoose(item.value)}
          onKeyDown={onKeyDown(i)}
        />
      ))}
    </nav>
  );
}

/** The narrow layout's row of chips. */
export function CategoryChips({ items, selected, onChoose }: LibraryNavProps) {
  const chosen = selectedIndex(items, selected);
  const row = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const chip = row.current?.children[chosen] as HTMLElement | undefined;
    if (chip && row.current) void animate(row.current.scrollLeft, Math.max(0, chip.offsetLeft - 24), {
      duration: 0.25,
      onUpdate: (v) => row.current && (row.current.scrollLeft = v),
    });
  }, [chosen]);
  return (
    <div className="tdl-chips" ref={row} role="navigation" aria-label="Categories">
      {items.map((item, i) => (
        <button
          key={item.value ?? "__home"}
          type="button"
          className={`tdl-chip${i === chosen ? " is-selected" : ""}`}
          aria-current={i === chosen ? "page" : undefined}
          onClick={() => onChoose(item.value)}
        >
          <ItemIcon item={item} size={14} filled={i === chosen} />
          <span>{item.label}</span>
        </button>
      ))}
    </div>
  );
}
