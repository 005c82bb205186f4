// The note page's radial menu. It only reports the chosen action; the page
// carries it out. Opened by a shortcut (click mode) or a held right press
// (hold mode: releasing over a section runs it).

import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { AnimatePresence, motion, useIsPresent, useSpring, type MotionValue } from "motion/react";
import "remixicon/fonts/remixicon.css";
import { useTheme } from "../../context/ThemeContext";
import { usePrefersReducedMotion } from "../../hooks/usePrefersReducedMotion";
import { playClick, playPuck } from "../../lib/sound/soundEngine";
import {
  BLOCK_RADIUS,
  HOLD_RELEASE_MIN_MS,
  OUTER_RADIUS,
  SECTION_COUNT,
  dialCorner,
  pointerAngle,
  puckSections,
  sectionAtPoint,
  sectionMiddle,
  sectorPath,
  tiltAfterPointer,
  tiltTowards,
  towardsShorter,
  type ActionId,
  type PuckSection,
} from "./puckGeometry";
import { PuckSceneLayer, type PuckMotion } from "./PuckSceneLayer";
import "./ActionPuck.css";

export type { ActionId } from "./puckGeometry";

export interface ActionPuckProps {
  isOpen: boolean;
  onClose(): void;
  onAction(action: ActionId): void;
  restoreMode?: boolean;
  soundOn?: boolean;
  origin?: { x: number; y: number } | null;
  holdSession?: boolean;
  /** Actions shown but not offered yet: listed, dimmed, and never run. */
  unavailable?: ReadonlySet<ActionId>;
}

const WHEEL_STEP_MS = 90;
const NEEDLE_LEAD = 24;

export function ActionPuck(props: ActionPuckProps) {
  // Every opening is a fresh dial, even while the last one is still springing out.
  const opening = useRef({ open: false, count: 0 });
  if (props.isOpen && !opening.current.open) opening.current.count++;
  opening.current.open = props.isOpen;
  return createPortal(
    <AnimatePresence>{props.isOpen && <OpenPuck key={opening.current.count} {...props} />}</AnimatePresence>,
    document.body,
  );
}

function useSprings(): PuckMotion {
  const glowAngle = useSpring(sectionMiddle(0), { stiffness: 140, damping: 20, mass: 0.6 });
  const glowStrength = useSpring(0.35, { stiffness: 200, damping: 26 });
  const tiltX = useSpring(0, { stiffness: 170, damping: 17 });
  const tiltY = useSpring(0, { stiffness: 170, damping: 17 });
  const needle = useSpring(sectionMiddle(0) - NEEDLE_LEAD, { stiffness: 120, damping: 15, mass: 0.7 });
  return useMemo(
    () => ({ glowAngle, glowStrength, tiltX, tiltY, needle }),
    [glowAngle, glowStrength, tiltX, tiltY, needle],
  );
}

function OpenPuck({
  onClose,
  onAction,
  restoreMode = false,
  soundOn = true,
  origin = null,
  holdSession = false,
  unavailable,
}: ActionPuckProps) {
  const { theme } = useTheme();
  const dark = theme === "dark";
  const reduced = usePrefersReducedMotion();
  const sections = puckSections({ dark, soundOn, restoreMode });
  const [view] = useState(() => ({ width: window.innerWidth, height: window.innerHeight }));
  const corner = dialCorner(origin, view);
  const centre = { x: corner.left + OUTER_RADIUS, y: corner.top + OUTER_RADIUS };

  const [pick, setPick] = useState(0);
  const [hover, setHover] = useState<number | null>(null);
  const live = useRef({ pick: 0, hover: null as number | null, hold: holdSession, consumed: false, lastWheel: 0 });
  const [openedAt] = useState(() => performance.now());
  const motionValues = useSprings();
  const surfaced = hover ?? pick;
  const dial = useRef<HTMLDivElement>(null);
  // A closing dial still shows while it springs out, but no longer listens.
  const present = useIsPresent();

  const host = useRef({ onClose, onAction, sections, unavailable, reduced, centre });
  host.current = { onClose, onAction, sections, unavailable, reduced, centre };

  const lean = useCallback(
    (tilt: { x: number; y: number }) => {
      const still = host.current.reduced;
      motionValues.tiltX.set(still ? 0 : tilt.x);
      motionValues.tiltY.set(still ? 0 : tilt.y);
    },
    [motionValues],
  );

  // Opening: section 0 surfaced, the needle swinging onto it, the sparkle.
  useLayoutEffect(() => {
    const m = sectionMiddle(0);
    motionValues.glowAngle.jump(m);
    motionValues.glowStrength.jump(0.35);
    motionValues.tiltX.jump(0);
    motionValues.tiltY.jump(0);
    motionValues.needle.jump(m - NEEDLE_LEAD);
    motionValues.needle.set(m);
    lean(tiltTowards(m, 0.5));
    playPuck();
    dial.current?.focus({ preventScroll: true });
  }, [motionValues, lean]);

  const run = useCallback((index: number) => {
    const state = live.current;
    const section = host.current.sections[index];
    if (state.consumed || host.current.unavailable?.has(section.id)) return;
    state.consumed = true;
    host.current.onAction(section.id);
    host.current.onClose();
  }, []);

  /** Moves the keyboard pick (keys and wheel) and aims everything at it. */
  const step = useCallback(
    (delta: number) => {
      const state = live.current;
      const next = (state.pick + delta + SECTION_COUNT) % SECTION_COUNT;
      state.pick = next;
      state.hover = null;
      setPick(next);
      setHover(null);
      const m = sectionMiddle(next);
      motionValues.glowAngle.set(towardsShorter(motionValues.glowAngle.get(), m));
      motionValues.glowStrength.set(0.9);
      motionValues.needle.set(towardsShorter(motionValues.needle.get(), m));
      lean(tiltTowards(m, 0.85));
      playClick();
    },
    [motionValues, lean],
  );

  useEffect(() => {
    if (!present) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented) return;
      const delta = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 }[e.key];
      if (delta) step(delta);
      else if (e.key === "Enter") run(live.current.hover ?? live.current.pick);
      else if (e.key === "Escape") host.current.onClose();
      else return;
      e.preventDefault();
      e.stopPropagation();
    };
    const onWheel = (e: WheelEvent) => {
      e.preventDefault();
      const now = performance.now();
      if (e.deltaY === 0 || now - live.current.lastWheel < WHEEL_STEP_MS) return;
      live.current.lastWheel = now;
      step(e.deltaY > 0 ? 1 : -1);
    };
    const onMove = (e: PointerEvent) => {
      const state = live.current;
      const { centre } = host.current;
      const dx = e.clientX - centre.x;
      const dy = e.clientY - centre.y;
      const section = sectionAtPoint(dx, dy, state.hold);
      if (section !== null) {
        if (section !== state.hover) {
          state.hover = section;
          setHover(section);
          playClick();
          motionValues.needle.set(towardsShorter(motionValues.needle.get(), sectionMiddle(section)));
        }
        motionValues.glowAngle.set(towardsShorter(motionValues.glowAngle.get(), pointerAngle(dx, dy)));
        motionValues.glowStrength.set(1);
      } else if (state.hover !== null) {
        state.hover = null;
        setHover(null);
        motionValues.glowStrength.set(0.35);
      }
      lean(tiltAfterPointer(dx, dy));
    };
    const onRelease = () => {
      const state = live.current;
      if (!state.hold) return;
      state.hold = false;
      if (state.hover !== null && performance.now() - openedAt > HOLD_RELEASE_MIN_MS) run(state.hover);
    };
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("wheel", onWheel, { passive: false, capture: true });
    window.addEventListener("pointermove", onMove, true);
    window.addEventListener("pointerup", onRelease, true);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("wheel", onWheel, true);
      window.removeEventListener("pointermove", onMove, true);
      window.removeEventListener("pointerup", onRelease, true);
    };
  }, [present, step, run, lean, motionValues, openedAt]);

  const surfacedSection = sections[surfaced];
  const accent = accentOf(surfacedSection, dark);

  return (
    <>
      <motion.div
        className={`tdl-puck-backdrop${dark ? " is-dark" : ""}`}
        style={{ ["--puck-x" as string]: `${centre.x}px`, ["--puck-y" as string]: `${centre.y}px` }}
        initial={{ opacity: 0 }}
        animate={{ opacity: 1 }}
        exit={{ opacity: 0 }}
        transition={{ duration: reduced ? 0 : 0.15 }}
        onMouseDown={(e) => {
          e.preventDefault();
          if (present) onClose();
        }}
        onContextMenu={(e) => e.preventDefault()}
      />
      <motion.div
        ref={dial}
        tabIndex={-1}
        role="menu"
        aria-label="Note actions"
        aria-activedescendant={`tdl-puck-item-${surfaced}`}
        className={`tdl-puck${dark ? " is-dark" : ""}${reduced ? " is-still" : ""}`}
        style={{ left: corner.left, top: corner.top, ["--puck-accent" as string]: accent }}
        initial={{ scale: reduced ? 1 : 0.5, opacity: 0 }}
        animate={{ scale: 1, opacity: 1 }}
        exit={{ scale: reduced ? 1 : 0.4, opacity: 0 }}
        transition={reduced ? { duration: 0 } : { type: "spring", stiffness: 520, damping: 32 }}
        onContextMenu={(e) => e.preventDefault()}
      >
        <div className="tdl-puck-glass" />
        <PuckSceneLayer motion={motionValues} surfaced={surfaced} tone={surfacedSection.tone} dark={dark} reduced={reduced} />
        <div className="tdl-puck-sheen" />
        <svg className="tdl-puck-sectors" viewBox={`0 0 ${OUTER_RADIUS * 2} ${OUTER_RADIUS * 2}`} aria-hidden="true">
          {sections.map((section, i) => (
            <path
              key={section.id}
              d={sectorPath(i)}
              className={i === surfaced ? "is-surfaced" : undefined}
              onClick={() => run(i)}
            />
          ))}
        </svg>
        <TiltedBlocks sections={sections} surfaced={surfaced} unavailable={unavailable} tiltX={motionValues.tiltX} tiltY={motionValues.tiltY} />
        <button
          type="button"
          className="tdl-puck-hub"
          aria-label={`Run: ${surfacedSection.label}`}
          onClick={() => run(live.current.hover ?? live.current.pick)}
        />
      </motion.div>
    </>
  );
}

function accentOf(section: PuckSection, dark: boolean): string {
  if (section.tone === "red") return "rgb(220 60 60)";
  if (section.tone === "green") return "rgb(0 190 90)";
  return dark ? "rgb(242 210 75)" : "rgb(168 132 32)";
}

function TiltedBlocks({
  sections,
  surfaced,
  unavailable,
  tiltX,
  tiltY,
}: {
  sections: PuckSection[];
  surfaced: number;
  unavailable?: ReadonlySet<ActionId>;
  tiltX: MotionValue<number>;
  tiltY: MotionValue<number>;
}) {
  return (
    <motion.div className="tdl-puck-blocks" style={{ rotateX: tiltX, rotateY: tiltY, transformPerspective: 800 }}>
      {sections.map((section, i) => {
        const m = (sectionMiddle(i) * Math.PI) / 180;
        const cos = Math.cos(m);
        const sin = Math.sin(m);
        const off = unavailable?.has(section.id);
        return (
          <div
            key={section.id}
            id={`tdl-puck-item-${i}`}
            role="menuitem"
            aria-label={section.label}
            aria-disabled={off || undefined}
            title={off ? `${section.label} (not available yet)` : undefined}
            className={`tdl-puck-block is-${section.tone}${i === surfaced ? " is-surfaced" : ""}${off ? " is-off" : ""}`}
            style={{
              left: OUTER_RADIUS + BLOCK_RADIUS * cos,
              top: OUTER_RADIUS + BLOCK_RADIUS * sin,
              ["--out-x" as string]: `${4 * cos}px`,
              ["--out-y" as string]: `${4 * sin}px`,
              ["--in-x" as string]: `${-11 * cos}px`,
              ["--in-y" as string]: `${-11 * sin}px`,
              animationDelay: `${0.04 + 0.035 * i}s`,
            }}
          >
            <i className={section.icon} aria-hidden="true" />
            <span className="tdl-puck-ring-label">{section.ring}</span>
          </div>
        );
      })}
    </motion.div>
  );
}
