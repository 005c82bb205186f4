// What the keyboard cheat sheet lists, and when the "?" key opens it.

export interface ShortcutRow {
  keys: string;
  action: string;
}

export interface ShortcutSection {
  title: string;
  rows: ShortcutRow[];
}

/** "⌘" on Apple platforms, "Ctrl" elsewhere. */
export function commandKeyLabel(platform: string): string {
  return /Mac|iPhone|iPad/.test(platform) ? "⌘" : "Ctrl";
}

export function shortcutSections(platform: string, desktop: boolean): ShortcutSection[] {
  const cmd = commandKeyLabel(platform);
  const sections: ShortcutSection[] = [
    {
      title: "Everywhere",
      rows: [
        { keys: `${cmd} N`, action: "New note" },
        { keys: "?", action: "This cheat sheet" },
        { keys: "Esc", action: "Close menus & overlays" },
      ],
    },
    {
      title: "Notes list",
      rows: [
        { keys: `${cmd} Click / ⇧ Click`, action: "Multi-select cards" },
        { keys: `${cmd} A`, action: "Select all notes" },
        { keys: "Drag card → Trash", action: "Move to trash (undoable)" },
      ],
    },
    {
      title: "Editor",
      rows: [
        { keys: `${cmd} F`, action: "Focus mode (dim all but this line)" },
        { keys: `${cmd} /  ·  Right-click`, action: "Action puck" },
        { keys: "/", action: "Slash menu — headings, tables, code…" },
        { keys: `${cmd} +  ·  ${cmd} −`, action: "Font size" },
        { keys: `${cmd} P`, action: "Print" },
      ],
    },
    {
      title: "Focus reader",
      rows: [
        { keys: "Space", action: "Autopace play / pause" },
        { keys: "↑ ↓", action: "Reading speed" },
        { keys: "← →", action: "Previous / next sentence" },
        { keys: "C", action: "Customize drawer" },
        { keys: "N", action: "My notes drawer" },
        { keys: `${cmd} ⇧ M`, action: "Jot a note while reading" },
      ],
    },
  ];
  if (desktop) {
    const title = cmd === "⌘" ? "Mac app" : "Desktop app";
    sections.push({ title, rows: [{ keys: `${cmd} ⇧ Space`, action: "Quick Jot from anywhere" }] });
  }
  return sections;
}

interface KeyLike {
  key: string;
  metaKey: boolean;
  ctrlKey: boolean;
}

interface TargetLike {
  tagName?: string;
  isContentEditable?: boolean;
}

/** "?" without Command or Control opens the sheet, except while typing somewhere. */
export function opensCheatSheet(event: KeyLike, target: TargetLike | null): boolean {
  if (event.key !== "?" || event.metaKey || event.ctrlKey) return false;
  const tag = target?.tagName?.toUpperCase();
  return tag !== "INPUT" && tag !== "TEXTAREA" && !target?.isContentEditable;
}
