// The note page's handle on the editor: focusing, jumping to a heading or a
// position, and replacing a range of the plain text.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { lastChange, startHarness, withEditor } from "./harnessPage.mjs";

/** Calls an operation of the handle in the page. */
function handle(page, operation, ...args) {
  return page.evaluate(([operation, args]) => window.__harness.handle[operation](...args), [operation, args]);
}

/** Calls an operation and tells whether the editor had focus right after it, in the same task. */
function focusedAtOnce(page, operation, ...args) {
  return page.evaluate(
    ([operation, args]) => {
      window.__harness.handle[operation](...args);
      return document.activeElement === document.querySelector(".ProseMirror");
    },
    [operation, args],
  );
}

const selection = (page) =>
  withEditor(page, (editor) => {
    const { from, to, node } = editor.state.selection;
    return { from, to, node: node?.type.name ?? null, focused: editor.view.hasFocus() };
  });

/** Where the drawn caret's line is, against the scrolling page: on screen or not. */
const caretOnScreen = (page) =>
  withEditor(page, (editor) => {
    const root = document.querySelector(".note-scroll-root").getBoundingClientRect();
    const caret = editor.view.coordsAtPos(editor.state.selection.head);
    return caret.top >= root.top && caret.bottom <= root.bottom;
  });

const settle = (page, ms = 50) => page.evaluate((ms) => new Promise((resolve) => setTimeout(resolve, ms)), ms);

/** A long note: numbered paragraphs with a heading every 25 of them. */
function longNote(paragraphs) {
  return Array.from({ length: paragraphs }, (_, i) =>
    i % 25 === 24 ? `## Heading ${(i + 1) / 25}` : `Paragraph ${i} holds a line or two of ordinary words so that it wraps now and then across the page.`,
  ).join("\n\n");
}

describe("FocusEditorHandle", () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => harness?.close());

  test("focus() returns to the caret's last place, focusEnd() goes to the end; typing lands there", async () => {
    const page = await harness.open({ value: "First line\n\nSecond line" });
    assert.equal((await selection(page)).focused, false, "the editor does not take focus by itself");
    assert.equal(await focusedAtOnce(page, "focus"), true, "a key pressed right after goes to the editor");
    await page.keyboard.type("A");
    assert.equal(await lastChange(page), "AFirst line\n\nSecond line", "never placed: the document start");

    await withEditor(page, (editor) => editor.commands.setTextSelection(7));
    await page.evaluate(() => document.activeElement.blur());
    await handle(page, "focus");
    assert.deepEqual(await selection(page), { from: 7, to: 7, node: null, focused: true });
    await page.keyboard.type("B");
    assert.equal(await lastChange(page), "AFirstB line\n\nSecond line");

    await page.evaluate(() => document.activeElement.blur());
    assert.equal(await focusedAtOnce(page, "focusEnd"), true);
    await page.keyboard.type("!");
    assert.equal(await lastChange(page), "AFirstB line\n\nSecond line!");
    await page.close();
  });

  test("focusAt() clamps the position into the document and brings a far caret into view", async () => {
    const page = await harness.open({ value: longNote(600) });
    const size = await withEditor(page, (editor) => editor.state.doc.content.size);
    await handle(page, "focusAt", -40);
    assert.deepEqual(await selection(page), { from: 1, to: 1, node: null, focused: true });
    await handle(page, "focusAt", size + 1000);
    const end = await selection(page);
    assert.equal(end.from, size - 1);
    await settle(page, 300);
    assert.ok(await caretOnScreen(page), "the end of the note is on screen");

    const middle = Math.floor(size / 2);
    await handle(page, "focusAt", middle);
    await settle(page, 300);
    assert.equal((await selection(page)).from, middle);
    assert.ok(await caretOnScreen(page), "a caret placed in the middle of the note is on screen");
    await page.close();
  });

  test("scrollToHeading() selects a heading and brings it to the top; any other position changes nothing", async () => {
    const page = await harness.open({ value: longNote(600) });
    const headings = await withEditor(page, (editor) => {
      const found = [];
      editor.state.doc.forEach((node, offset) => {
        if (node.type.name === "heading") found.push({ pos: offset, size: node.nodeSize });
      });
      return found;
    });
    const target = headings[15];
    await handle(page, "scrollToHeading", target.pos);
    assert.deepEqual(await selection(page), { from: target.pos, to: target.pos + target.size, node: "heading", focused: false });
    await page.waitForFunction(
      (text) => {
        const root = document.querySelector(".note-scroll-root").getBoundingClientRect();
        const heading = [...document.querySelectorAll(".ProseMirror h2")].find((h) => h.textContent === text);
        return heading && Math.abs(heading.getBoundingClientRect().top - root.top) < 4;
      },
      "Heading 16",
      { timeout: 3000 },
    );

    for (const pos of [target.pos + 1, -1, 10_000_000]) {
      await handle(page, "scrollToHeading", pos);
      assert.equal((await selection(page)).from, target.pos, `position ${pos} is not a heading`);
    }
    await page.close();
  });

  test("applySuggestion() replaces a range of the plain text, keeps the marks there and puts the caret after it", async () => {
    const page = await harness.open({ value: "# Title\n\nThe **quick brwn** fox\n\n- item one" });
    // Plain text: "Title\nThe quick brwn fox\nitem one".
    const plain = await page.evaluate(() => window.__harness.plainTexts.at(-1));
    const start = plain.indexOf("brwn");
    await handle(page, "applySuggestion", start, start + 4, "brown");
    assert.equal(await lastChange(page), "# Title\n\nThe **quick brown** fox\n\n- item one");
    const after = await selection(page);
    assert.equal(after.focused, true);
    assert.equal(await withEditor(page, (editor, at) => editor.state.doc.textBetween(at - 5, at), after.from), "brown");

    // In a later block, past the line breaks between blocks.
    const plainNow = await page.evaluate(() => window.__harness.plainTexts.at(-1));
    const one = plainNow.indexOf("one");
    await handle(page, "applySuggestion", one, one + 3, "two");
    assert.equal(await lastChange(page), "# Title\n\nThe **quick brown** fox\n\n- item two");

    // A range that no longer exists in the text changes nothing.
    const changes = await page.evaluate(() => window.__harness.changes.length);
    await handle(page, "applySuggestion", 5000, 5004, "x");
    assert.equal(await page.evaluate(() => window.__harness.changes.length), changes);
    await page.close();
  });
});
