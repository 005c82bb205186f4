// The note a new account finds in its library, seeded once per vault scope.

import { storageSet } from "./browserStorage";
import { localStore } from "./webStorage";
import type { Note } from "./note";

export const WELCOME_TITLE = "Welcome to Tindral 👋";

export const WELCOME_BODY = [
  "# Welcome to Tindral 👋",
  "",
  "Tindral is a calm, secure home for your writing — a distraction-free markdown editor with a focus reader built in. Your notes are **encrypted** and sync privately to your account across your devices.",
  "",
  "Here's a quick tour. Feel free to edit or delete this note once you're set up.",
  "",
  "## ✍️ Writing",
  "- Start a new note anytime with the **New** button (or **⌘N / Ctrl+N**).",
  "- Type **/** for the slash menu — headings, lists, tables, code, quotes, images and more.",
  "- **⌘F / Ctrl+F** toggles **Focus mode**, which dims everything except the line you're writing.",
  "- Paste or drag images straight into the page.",
  "",
  "## 📖 Focus Reader",
  "Open the **action puck** (right-click anywhere, or press **⌘/ / Ctrl+/**) and choose **Read** to turn any note into a guided reading experience:",
  "- **Autopace** — press **Space** to sweep through the text at your own pace (**↑ / ↓** to adjust speed).",
  "- **Paragraph & line focus** — dims everything but the part you're reading.",
  "- **Bionic reading** — bolds the start of each word so your eyes move faster.",
  "- **Calm backgrounds + 7 reading fonts**, including Lexend, Atkinson Hyperlegible and OpenDyslexic.",
  "- Press **⌘⇧M** to jot a note while reading, then jump back to edit any line.",
  "",
  "## 🎛️ The action puck",
  "Right-click (or **⌘/ / Ctrl+/**) for quick actions: **Search**, **AI Insights**, **Typography**, light/dark **theme**, typing **sounds**, **Download**, **Print** and **Delete**.",
  "",
  "## 🗂️ Staying organised",
  "- Filter notes from the left sidebar by category — click a card's category chip to change it.",
  "- **Search** from the top bar to find anything instantly.",
  "- Drag a card onto the **Trash** bin to delete it (it turns red as it gets close).",
  "",
  "## 🚀 Publishing & AI",
  "Connect your blog or CMS to publish notes straight from the editor, and open **AI Insights** for grammar, style and readability help.",
  "",
  "---",
  "",
  "That's it — start writing. ✨",
].join("\n");

export function makeWelcomeNote(author: string, now: number = Date.now()): Note {
  const stamp = new Date(now).toISOString();
  return {
    id: `note-${now}-welcome`,
    title: WELCOME_TITLE,
    content: WELCOME_BODY,
    category: "uncategorized",
    author,
    createdAt: stamp,
    updatedAt: stamp,
  };
}

const welcomeKey = (scope: string) => `tdl:welcomed:${scope}`;

/** A scope whose mark cannot be read counts as welcomed, so no second note is ever seeded. */
export function isWelcomed(scope: string): boolean {
  try {
    const storage = localStore();
    if (!storage) return true;
    return storage.getItem(welcomeKey(scope)) === "1";
  } catch {
    return true;
  }
}

export function markWelcomed(scope: string): void {
  storageSet(welcomeKey(scope), "1");
}
