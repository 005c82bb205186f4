// The words of the two intro cards.

import type { IntroScreen } from "../../lib/introMarks";

export interface IntroSection {
  label: string;
  heading: string;
  text: string;
  keycaps: readonly string[];
}

/** A section as written for a Mac, with its wording for every other platform where that differs. */
interface IntroSectionSource extends IntroSection {
  offMac?: string;
}

export interface IntroContent {
  eyebrow: string;
  title: string;
  text: string;
  button: string;
  sections: readonly IntroSection[];
}

interface IntroContentSource extends Omit<IntroContent, "sections"> {
  sections: readonly IntroSectionSource[];
}

const INTRO_SOURCE: Record<IntroScreen, IntroContentSource> = {
  list: {
    eyebrow: "First quiet pass",
    title: "Welcome to Tindral",
    text: "A distraction-free notes home: the grid stays calm, controls stay light, and writing is always one action away.",
    button: "Start with the list",
    sections: [
      { label: "01", heading: "Create without ceremony", text: "Use ⌘N or Ctrl N to start a note from anywhere in the product.", keycaps: ["⌘N", "Ctrl N"], offMac: "Use Ctrl N to start a note from anywhere in the product." },
      { label: "02", heading: "Keep the list clean", text: "Open a card to write, or drag finished notes to the dock trash without adding extra panels to the workspace.", keycaps: [] },
      { label: "03", heading: "Theme-aware by default", text: "The editor, cards, and onboarding glass follow your current light or dark theme automatically.", keycaps: [] },
    ],
  },
  editor: {
    eyebrow: "Editor essentials",
    title: "Write without the interface",
    text: "Focus mode keeps attention on the current sentence while the action puck keeps every tool close and out of sight.",
    button: "Begin writing",
    sections: [
      { label: "Focus", heading: "Stay in the sentence", text: "Toggle focus mode with ⌘F or Ctrl F. Earlier text dims while your writing position stays centered.", keycaps: ["⌘F", "Ctrl F"], offMac: "Toggle focus mode with Ctrl F. Earlier text dims while your writing position stays centered." },
      { label: "Puck", heading: "Summon every action", text: "Open the action puck with right-click, long-press, ⌘/, or Ctrl /. Use it for search, AI review, theme, share, export, print, delete, and typography.", keycaps: ["⌘/", "Ctrl /"], offMac: "Open the action puck with right-click, long-press, or Ctrl /. Use it for search, AI review, theme, share, export, print, delete, and typography." },
      { label: "Keys", heading: "Shortcuts stay direct", text: "Type / for commands, ⌘ +, ⌘ -, Ctrl +, or Ctrl - for text size. ESC returns to notes.", keycaps: ["/", "⌘ +", "⌘ -", "Ctrl +", "Ctrl -", "ESC"], offMac: "Type / for commands, Ctrl + or Ctrl - for text size. ESC returns to notes." },
    ],
  },
};

/** The card's words on a Mac, or with Ctrl only on every other platform. */
export function introContent(screen: IntroScreen, mac: boolean): IntroContent {
  const source = INTRO_SOURCE[screen];
  return {
    ...source,
    sections: source.sections.map(({ offMac, ...section }) =>
      mac || offMac === undefined
        ? section
        : { ...section, text: offMac, keycaps: section.keycaps.filter((k) => !k.startsWith("⌘")) },
    ),
  };
}

export type TextPiece = { text: string; key: boolean };

/** Splits the text so that each keycap name (longest first, as whole tokens) is its own piece. */
export function splitKeycaps(text: string, keycaps: readonly string[]): TextPiece[] {
  if (keycaps.length === 0) return [{ text, key: false }];
  const escaped = [...keycaps].sort((a, b) => b.length - a.length).map((k) => k.replace(/[.*+?^${}()|[\]\\/]/g, "\\$&"));
  const pattern = new RegExp(`(?<![\\w])(${escaped.join("|")})(?![\\w])`, "g");
  const pieces: TextPiece[] = [];
  let last = 0;
  for (const m of text.matchAll(pattern)) {
    if (m.index > last) pieces.push({ text: text.slice(last, m.index), key: false });
    pieces.push({ text: m[0], key: true });
    last = m.index + m[0].length;
  }
  if (last < text.length) pieces.push({ text: text.slice(last), key: false });
  return pieces;
}
