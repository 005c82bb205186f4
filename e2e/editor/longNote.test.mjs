// Long notes: blocks away from the viewport are drawn as empty stand-ins, so
// these check that nothing the writer can see or do depends on that: what
// is in view is drawn in full, the caret lands and can be typed at anywhere,
// the typewriter line holds, and copying takes the whole note.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { frames, lastChange, startHarness, withEditor } from "./harnessPage.mjs";

const PARAGRAPHS = 1500;

/** Numbered paragraphs with a heading every 25 of them. */
function longNote(paragraphs = PARAGRAPHS) {
  return Array.from({ length: paragraphs }, (_, i) =>
    i % 25 === 24 ? `## Heading ${(i + 1) / 25}` : `Paragraph ${i} holds a line or two of ordinary words so that it wraps now and then. Its second sentence is here.`,
  ).join("\n\n");
}

/** The position `offset` characters into the paragraph whose text starts with `start`. */
const positionIn = (page, start, offset) =>
  withEditor(
    page,
    (editor, { start, offset }) => {
      let at = null;
      editor.state.doc.forEach((node, pos) => {
        if (at === null && node.textContent.startsWith(start)) at = pos + 1 + offset;
      });
      return at;
    },
    { start, offset },
  );

/** Blocks that meet the viewport but are not drawn in full. */
const undrawnInView = (page) =>
  page.evaluate(() =>
    [...document.querySelector(".ProseMirror").children].filter((block) => {
      const box = block.getBoundingClientRect();
      return box.bottom > 0 && box.top < innerHeight && block.classList.contains("tdl-stand-in");
    }).length,
  );

/** The drawn caret's top, and the text of the block the selection head is in, as drawn. */
const caretAndBlock = (page) =>
  withEditor(page, (editor) => {
    const { node } = editor.view.domAtPos(editor.state.selection.head);
    const block = (node.nodeType === 1 ? node : node.parentElement).closest(".ProseMirror > *");
    return { top: document.querySelector(".tdl-caret").getBoundingClientRect().top, text: block.textContent };
  });

/** Fires a copy at the editor and returns what it put on the clipboard. */
const copySelection = (page) =>
  page.evaluate(() => {
    const data = new DataTransfer();
    document.querySelector(".ProseMirror").dispatchEvent(new ClipboardEvent("copy", { clipboardData: data, bubbles: true, cancelable: true }));
    return { text: data.getData("text/plain"), html: data.getData("text/html") };
  });

/** The index of the top-level block holding the selection head. */
const headBlock = (page) => withEditor(page, (editor) => editor.state.doc.resolve(editor.state.selection.head).index(0));

/** Whether the selection head is inside the viewport. */
const headInView = (page) =>
  withEditor(page, (editor) => {
    const { top, bottom } = editor.view.coordsAtPos(editor.state.selection.head);
    return top >= 0 && bottom <= innerHeight;
  });

/** The blocks of the note as copied text gives them, from the one starting with `start` to the end. */
const blocksFrom = (start) => {
  const blocks = longNote().split("\n\n").map((block) => block.replace(/^## /, ""));
  return blocks.slice(blocks.findIndex((block) => block.startsWith(start)));
};

describe("long notes", () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => harness?.close());

  test("what is in view is drawn in full wherever the note is scrolled to, and far blocks are not", async () => {
    const page = await harness.open({ value: longNote() });
    await frames(page);
    const standIns = await page.locator(".ProseMirror > .tdl-stand-in").count();
    assert.ok(standIns > PARAGRAPHS / 2, `most blocks stand in (${standIns})`);
    for (const fraction of [0.5, 0.98, 0.2, 0]) {
      await page.evaluate((fraction) => {
        const root = document.querySelector(".note-scroll-root");
        root.scrollTop = fraction * (root.scrollHeight - root.clientHeight);
      }, fraction);
      await frames(page);
      assert.equal(await undrawnInView(page), 0, `nothing in view stands in at ${fraction} of the note`);
    }
    await page.close();
  });

  test("a caret remembered deep in the note is restored there, in view, and typing lands there", async () => {
    const probe = await harness.open({ value: longNote() });
    const at = await positionIn(probe, "Paragraph 1200 ", 4);
    await probe.close();

    const page = await harness.open(
      { value: longNote(), focusMode: true },
      { beforeLoad: `sessionStorage.setItem("tdl_cursor_/", "${at}")` },
    );
    await page.waitForFunction(() => document.activeElement?.classList.contains("ProseMirror"));
    await page.waitForTimeout(900);
    const { top, text } = await caretAndBlock(page);
    assert.ok(text.startsWith("Paragraph 1200 "), `the caret's block is drawn: ${text.slice(0, 30)}`);
    assert.ok(Math.abs(top - 0.4 * 800) < 8, `the caret is on the typewriter line: ${top}`);
    await page.keyboard.type("X");
    assert.match(await lastChange(page), /\n\nParaXgraph 1200 holds/);
    await page.close();
  });

  test("typing far down a long note keeps the typewriter line, the lit sentence and the text", async () => {
    const page = await harness.open({ value: longNote(), focusMode: true });
    const at = await positionIn(page, "Paragraph 1300 ", "Paragraph 1300 holds a line or two of ordinary words so that it wraps now and then.".length);
    await page.evaluate((at) => window.__harness.handle.focusAt(at), at);
    await page.waitForTimeout(900);
    const typed = " And now a sentence that goes on for a good while, long enough to wrap the line once or twice as it is typed.";
    await page.keyboard.type(typed);
    await frames(page);
    const { top, text } = await caretAndBlock(page);
    assert.ok(Math.abs(top - 0.4 * 800) < 8, `the caret stays on the typewriter line: ${top}`);
    assert.ok(text.endsWith(`now and then.${typed} Its second sentence is here.`));
    const lit = await page.locator(".tdl-lit").evaluateAll((spans) => spans.map((span) => span.textContent).join(""));
    assert.equal(lit.trim(), typed.trim());
    assert.ok((await lastChange(page)).includes(`\n\nParagraph 1300 holds a line or two of ordinary words so that it wraps now and then.${typed} Its second`));
    assert.equal(await undrawnInView(page), 0);
    await page.close();
  });

  test("select-all and copy put the whole note on the clipboard", async () => {
    const page = await harness.open({ value: longNote() });
    await page.locator(".ProseMirror p").first().click();
    await page.keyboard.press("Control+a");
    const copied = await copySelection(page);
    assert.deepEqual(copied.text.split(/\n+/).filter(Boolean), blocksFrom("Paragraph 0 "));
    assert.equal((copied.html.match(/<h2[ >]/g) ?? []).length, PARAGRAPHS / 25);
    assert.ok(copied.html.includes(`Paragraph ${PARAGRAPHS - 2} holds`));
    await page.close();
  });

  test("a selection dragged past the bottom of the window, the page scrolling along, holds every block it passes over", async () => {
    const page = await harness.open({ value: longNote() });
    const start = await page.locator(".ProseMirror p").nth(3).boundingBox();
    await page.mouse.move(start.x + 30, start.y + 5);
    await page.mouse.down();
    // Held at the window's bottom edge, the browser scrolls the page on and extends the selection.
    for (let step = 0; step < 60; step++) {
      await page.mouse.move(start.x + 40 + (step % 2), 795);
      await page.waitForTimeout(50);
    }
    await page.mouse.up();
    await frames(page);
    const lastBlock = await headBlock(page);
    assert.ok(lastBlock > 70, `the selection reaches block ${lastBlock}`);
    assert.equal(await undrawnInView(page), 0);
    const lines = (await copySelection(page)).text.split(/\n+/).filter(Boolean);
    const blocks = blocksFrom("Paragraph 3 ");
    // The ends may be parts of blocks (or nothing of the last one).
    assert.ok(lines.length >= lastBlock - 3, `${lines.length} blocks copied`);
    assert.deepEqual(lines.slice(1, -1), blocks.slice(1, lines.length - 1));
    await page.close();
  });

  // Keys the browser would carry out over the drawn blocks only (a heading
  // at the end gets an empty paragraph after it): each case
  // starts with the caret `from` a block, presses `keys`, and then either
  // types (the text must land `typed`) or copies (the copy must run `copied`
  // from a block to the end of the note).
  const caretKeys = [
    { keys: ["Control+End"], from: "Paragraph 3 ", typed: /Heading 60\n\nX$/ },
    { keys: ["Control+Home"], from: "Heading 60", typed: /^XParagraph 0 / },
    { keys: ["Control+Home"], from: "Paragraph 1200 ", typed: /^XParagraph 0 / },
    { keys: ["Shift+Control+End"], from: "Paragraph 3 ", copied: "Paragraph 3 " },
    { keys: ["Control+End", "Shift+Control+Home"], from: "Paragraph 3 ", copied: "Paragraph 0 " },
  ];
  for (const { keys, from, typed, copied } of caretKeys) {
    test(`${keys.join(", ")} from "${from.trim()}" goes over the whole note`, async () => {
      const page = await harness.open({ value: longNote() });
      await page.evaluate((at) => window.__harness.handle.focusAt(at), await positionIn(page, from, 0));
      await frames(page);
      for (const key of keys) await page.keyboard.press(key);
      await frames(page);
      assert.ok(await headInView(page), "the caret is scrolled into view");
      if (typed) {
        await page.keyboard.type("X");
        assert.match((await lastChange(page)).trim(), typed);
      } else {
        const lines = (await copySelection(page)).text.split(/\n+/).filter(Boolean);
        assert.deepEqual(lines, blocksFrom(copied));
      }
      await page.close();
    });
  }

  // Held down, a key repeats faster than the window follows the page, so
  // the moves must not stop at the last drawn block, nor the caret be put
  // back where the editor last read it: each case presses `key` `times` from
  // a block all at once. Every move must end in view, among drawn blocks; a
  // line move within a block of where pressing the key one at a time, with
  // the page settling in between, takes it; a page move (about seven of these
  // blocks) at least `pastBlocks` blocks on.
  const heldKeys = [
    { key: "ArrowDown", times: 80, from: "Paragraph 0 ", lineByLine: true },
    { key: "ArrowUp", times: 80, from: "Paragraph 1200 ", lineByLine: true },
    { key: "PageDown", times: 6, from: "Paragraph 0 ", pastBlocks: 30 },
    { key: "PageUp", times: 6, from: "Paragraph 1200 ", pastBlocks: 30 },
  ];
  for (const { key, times, from, lineByLine, pastBlocks } of heldKeys) {
    test(`${key} held ${times} times from "${from.trim()}" keeps moving past the drawn stretch, and typing lands there`, async () => {
      const pressFrom = async (held) => {
        const page = await harness.open({ value: longNote() });
        await page.evaluate((at) => window.__harness.handle.focusAt(at), await positionIn(page, from, 0));
        await frames(page, 5);
        if (held) await Promise.all(Array.from({ length: times }, () => page.keyboard.press(key)));
        else
          for (let press = 0; press < times; press++) {
            await page.keyboard.press(key);
            await frames(page, 1);
          }
        await frames(page);
        return page;
      };
      const page = await pressFrom(true);
      const block = await headBlock(page);
      if (lineByLine) {
        const stepped = await pressFrom(false);
        const expected = await headBlock(stepped);
        await stepped.close();
        assert.ok(Math.abs(block - expected) <= 1, `held: block ${block}, one at a time: block ${expected}`);
      } else {
        const start = Number(from.split(" ")[1]);
        assert.ok(Math.abs(block - start) >= pastBlocks, `from block ${start} to block ${block}`);
      }
      assert.ok(await headInView(page), "the caret is in view");
      assert.equal(await undrawnInView(page), 0);
      await page.keyboard.type("X");
      assert.match((await lastChange(page)).split("\n\n")[block], /X/);
      await page.close();
    });
  }
});
