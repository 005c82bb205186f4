// @vitest-environment jsdom
// Typing in the note page: the editor is not rendered again per keystroke,
// and the autosave still gets the last keystroke.
import { act, createElement } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import type { StoreNote } from "../../store";
import type { FocusEditorProps } from "../Editor/FocusEditor";
import { AUTOSAVE_MS } from "./useAutosave";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const editorRenders: FocusEditorProps[] = [];
vi.mock("../Editor/FocusEditor", async () => {
  const { memo } = await import("react");
  return {
    default: memo((props: FocusEditorProps) => {
      editorRenders.push(props);
      return null;
    }),
  };
});
vi.mock("../../context/ThemeContext", () => ({ useTheme: () => ({ theme: "light" }) }));
vi.mock("../../hooks/useIsMobile", () => ({ useIsMobile: () => false }));

const { default: NoteEditor } = await import("./NoteEditor");

const note = {
  id: "note-1-abcdef",
  title: "Title",
  content: "Opened body",
  category: "uncategorized",
  author: "A",
  createdAt: "2026-01-01T00:00:00.000Z",
  updatedAt: "2026-01-01T00:00:00.000Z",
} as StoreNote;

let root: Root;
beforeEach(() => {
  vi.useFakeTimers();
  editorRenders.length = 0;
});
afterEach(() => vi.useRealTimers());

async function open(onSave: (n: StoreNote) => void) {
  root = createRoot(document.createElement("div"));
  await act(async () => {
    root.render(createElement(NoteEditor, { note, onSave, onBack() {}, onDelete() {} }));
  });
  // The editor is loaded lazily.
  await act(async () => {
    await vi.dynamicImportSettled();
  });
  expect(editorRenders.length).toBeGreaterThan(0);
  return editorRenders[editorRenders.length - 1];
}

test("keystrokes do not render the editor again, and the autosave gets the last one", async () => {
  const onSave = vi.fn();
  const editor = await open(onSave);
  const rendersBefore = editorRenders.length;
  for (const body of ["Opened body.", "Opened body. M", "Opened body. Mo"]) {
    act(() => editor.onChange!(body));
    act(() => void vi.advanceTimersByTime(AUTOSAVE_MS - 50));
  }
  expect(editorRenders.length).toBe(rendersBefore);
  expect(onSave).not.toHaveBeenCalled();
  act(() => void vi.advanceTimersByTime(50));
  expect(onSave).toHaveBeenCalledTimes(1);
  expect(onSave.mock.calls[0][0].content).toBe("Opened body. Mo");
  expect(editorRenders[editorRenders.length - 1].value).toBe("Opened body");

  // Closing the page saves a keystroke still waiting for its pause.
  act(() => editor.onChange!("Opened body. Mor"));
  act(() => root.unmount());
  expect(onSave).toHaveBeenCalledTimes(2);
  expect(onSave.mock.calls[1][0].content).toBe("Opened body. Mor");
});
