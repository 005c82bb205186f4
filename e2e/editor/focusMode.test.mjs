// Focus mode: only the sentence being written stays bright, and the line
// being written is held at 40% of the window height.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { frames, startHarness, withEditor } from "./harnessPage.mjs";

/** The dimmed colour of the light theme. */
const DIMMED = "rgb(198, 196, 197)";

/** The texts that are bright (not painted in the dimmed colour) in the editor, block by block. */
function brightText(page) {
  return page.evaluate(
    (dimmed) =>
      [...document.querySelectorAll(".ProseMirror p, .ProseMirror pre, .ProseMirror h1")]
        .filter((block) => block.textContent)
        .map((block) => {
          let text = "";
          const walker = document.createTreeWalker(block, NodeFilter.SHOW_TEXT);
          for (let node = walker.nextNode(); node; node = walker.nextNode()) {
            if (getComputedStyle(node.parentElement).webkitTextFillColor !== dimmed) text += node.data;
          }
          return text;
        }),
    DIMMED,
  );
}

/** Puts the caret at `offset` in the block whose text starts with `start`. */
function caretIn(page, start, offset) {
  return withEditor(
    page,
    (editor, { start, offset }) => {
      let at = null;
      editor.state.doc.descendants((node, pos) => {
        if (at === null && node.isTextblock && node.textContent.startsWith(start)) at = pos + 1 + offset;
      });
      editor.commands.focus();
      editor.commands.setTextSelection(at);
    },
    { start, offset },
  );
}

const caretTop = (page) => page.evaluate(() => document.querySelector(".tdl-caret").getBoundingClientRect().top);

describe("focus mode", () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => harness?.close());

  test("dims everything but the sentence around the caret, never code, and nothing when off", async () => {
    const value = "# Head\n\nOne is here. Two is 3.5 long! Three “quoted?” Four\n\n```\ncode stays\n```";
    const page = await harness.open({ value, focusMode: true });
    await caretIn(page, "One", 15);
    assert.deepEqual(await brightText(page), ["", "Two is 3.5 long! ", "code stays"]);

    // Right after a sentence's closing space, the next sentence is current.
    await caretIn(page, "One", "One is here. ".length);
    assert.deepEqual(await brightText(page), ["", "Two is 3.5 long! ", "code stays"]);
    await caretIn(page, "One", "One is here. Two is 3.5 long! Three".length);
    assert.deepEqual(await brightText(page), ["", "Three “quoted?” ", "code stays"]);
    await caretIn(page, "Head", 2);
    assert.deepEqual(await brightText(page), ["Head", "", "code stays"]);

    // Typing keeps the dimming in step with the text.
    await caretIn(page, "One", "One is here. Two is 3.5 long! Three “quoted?” Four".length);
    await page.keyboard.type(" and more. Next");
    assert.deepEqual(await brightText(page), ["", "Next", "code stays"]);
    // The lit sentence keeps the colour text has with focus mode off.
    const litColour = await page.evaluate(() => {
      const lit = document.querySelector(".tdl-lit");
      return getComputedStyle(lit).webkitTextFillColor;
    });
    assert.notEqual(litColour, DIMMED);

    await page.evaluate(() => window.__harness.setFocusMode(false));
    await frames(page, 2);
    const everything = ["Head", "One is here. Two is 3.5 long! Three “quoted?” Four and more. Next", "code stays"];
    assert.deepEqual(await brightText(page), everything);
    const plainColour = await page.evaluate(() => getComputedStyle(document.querySelector(".ProseMirror p")).webkitTextFillColor);
    assert.equal(litColour, plainColour);
    await page.close();
  });

  test("a link reaching outside the current sentence is dimmed as a whole, underline too", async () => {
    const value = "See [the site. Here](https://x.example) now. Then [a link](https://y.example). End.";
    const page = await harness.open({ value, focusMode: true });
    const underlines = () =>
      page.evaluate(() => [...document.querySelectorAll(".ProseMirror a")].map((a) => getComputedStyle(a).textDecorationColor));
    await caretIn(page, "See", 1);
    assert.deepEqual(await brightText(page), ["See "]);
    assert.deepEqual(await underlines(), [DIMMED, DIMMED]);
    await caretIn(page, "See", "See the site. Here now. Th".length);
    assert.deepEqual(await brightText(page), ["Then a link. "]);
    const [, lit] = await underlines();
    assert.notEqual(lit, DIMMED);
    await page.close();
  });

  test("typing at the bottom of a long note holds the line at 40% of the window", async () => {
    const value = Array.from({ length: 80 }, (_, i) => `Paragraph number ${i + 1} of a long note.`).join("\n\n");
    const page = await harness.open({ value, focusMode: true });
    await withEditor(page, (editor) => editor.commands.focus("end"));
    await page.keyboard.type("Typing on.");
    await frames(page);
    const target = 0.4 * 800;
    const top = await caretTop(page);
    assert.ok(Math.abs(top - target) < 8, `caret top ${top} near ${target}`);

    // Typing in a line above the target never scrolls down to it.
    await caretIn(page, "Paragraph number 79", 5);
    await page.waitForTimeout(600);
    const before = await page.evaluate(() => document.querySelector(".note-scroll-root").scrollTop);
    await page.keyboard.type("abc");
    await frames(page);
    const afterTyping = await page.evaluate(() => document.querySelector(".note-scroll-root").scrollTop);
    assert.equal(afterTyping, before);
    await page.close();
  });

  test("a jump of the caret and switching focus mode on recentre the line, upwards too", async () => {
    const value = Array.from({ length: 80 }, (_, i) => `Paragraph number ${i + 1} of a long note.`).join("\n\n");
    const page = await harness.open({ value, focusMode: false });
    await withEditor(page, (editor) => editor.commands.focus("end"));
    await frames(page);
    await page.evaluate(() => window.__harness.setFocusMode(true));
    await page.waitForTimeout(900);
    assert.ok(Math.abs((await caretTop(page)) - 320) < 8, "switched on: the caret is at 40%");

    await caretIn(page, "Paragraph number 40", 3);
    await page.waitForTimeout(900);
    const jumpedTop = await caretTop(page);
    assert.ok(Math.abs(jumpedTop - 320) < 8, `after a jump: the caret is at 40% (${jumpedTop})`);

    // A small move is left alone.
    const scroll = await page.evaluate(() => document.querySelector(".note-scroll-root").scrollTop);
    await page.keyboard.press("ArrowRight");
    await page.waitForTimeout(300);
    assert.equal(await page.evaluate(() => document.querySelector(".note-scroll-root").scrollTop), scroll);
    await page.close();
  });
});
