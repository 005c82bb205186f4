// Typing in the real editor: the change flow, capital letters, the editor's
// own keys and the font-size keys.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { lastChange, startHarness, withEditor } from "./harnessPage.mjs";

describe("typing", () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => harness?.close());

  test("an empty note shows the placeholder and writes what is typed as markdown", async () => {
    const page = await harness.open();
    assert.equal(await page.locator("p.is-editor-empty").getAttribute("data-placeholder"), "Start writing…");
    await page.locator(".ProseMirror").click();
    await page.keyboard.type("# title");
    await page.keyboard.press("Enter");
    await page.keyboard.type("some *x* <b> text");
    assert.equal(await lastChange(page), "# Title\n\nSome *x* &lt;b> text");
    const plain = await page.evaluate(() => window.__harness.plainTexts.at(-1));
    assert.match(plain, /^Title\nSome x <b> text\n?$/);
    await page.close();
  });

  test("capital letters at sentence starts, block starts and for a lone i", async () => {
    const page = await harness.open();
    await page.locator(".ProseMirror").click();
    await page.keyboard.type('hello. then i said "wow!" and (i left). is it i? i\'m sure. 3.5 is fine');
    assert.equal(
      await lastChange(page),
      "Hello. Then I said “wow!” And (I left). Is it I? I’m sure. 3.5 is fine",
    );
    await page.close();
  });

  test("typing rules do not act inside code, and Backspace undoes a capital right after it", async () => {
    const page = await harness.open({ value: "```\n\n```" });
    await page.locator(".ProseMirror pre").click();
    await page.keyboard.type("a. b -- i ");
    await page.locator(".ProseMirror").press("Control+End");
    assert.equal(await lastChange(page), "```\na. b -- i \n```");

    const second = await harness.open();
    await second.locator(".ProseMirror").click();
    await second.keyboard.type("x");
    assert.equal(await lastChange(second), "X");
    await second.keyboard.press("Backspace");
    assert.equal(await lastChange(second), "x");
    await page.close();
    await second.close();
  });

  test("Shift+Enter in a task item adds a detail line, Backspace joins it back", async () => {
    const page = await harness.open({ value: "- [ ] buy milk" });
    await page.locator("li p").click();
    await page.keyboard.press("End");
    await page.keyboard.press("Shift+Enter");
    await page.keyboard.type("Two litres");
    assert.equal(await lastChange(page), "- [ ] buy milk\n\n  Two litres");
    await page.keyboard.press("Home");
    await page.keyboard.press("Backspace");
    assert.equal(await lastChange(page), "- [ ] buy milkTwo litres");
    await page.close();
  });

  test("⌘A in a code block selects the code, then the whole note", async () => {
    const page = await harness.open({ value: "before\n\n```\nline one\nline two\n```\n\nafter" });
    await page.locator(".ProseMirror pre").click();
    await page.keyboard.press("Control+a");
    assert.equal(await page.evaluate(() => getSelection().toString()), "line one\nline two");
    await page.keyboard.press("Control+a");
    const all = await withEditor(page, (editor) => [editor.state.selection.from, editor.state.selection.to, editor.state.doc.content.size]);
    assert.ok(all[0] <= 1 && all[1] >= all[2] - 1, `whole note selected: ${all}`);
    await page.close();
  });

  test("the font-size keys step by 2 px between 16 and 72", async () => {
    const page = await harness.open({ fontSize: 70 });
    await page.keyboard.press("Control+=");
    await page.keyboard.press("Control+=");
    await page.keyboard.press("Control+-");
    assert.deepEqual(await page.evaluate(() => window.__harness.fontSizes), [72, 70]);
    assert.equal(await page.locator(".tdl-prose").evaluate((el) => el.style.fontSize), "70px");

    const small = await harness.open({ fontSize: 16 });
    await small.keyboard.press("Control+-");
    assert.deepEqual(await small.evaluate(() => window.__harness.fontSizes), []);
    await page.close();
    await small.close();
  });

  test("checking a task calls the sound hook; unchecking does not", async () => {
    const page = await harness.open({ value: "- [ ] one\n- [x] two" });
    const first = page.locator('li[data-checked] > label').first();
    await first.click();
    assert.equal(await page.evaluate(() => window.__harness.taskChecks), 1);
    await page.locator('li[data-checked] > label').nth(1).click();
    assert.equal(await page.evaluate(() => window.__harness.taskChecks), 1);
    assert.equal(await lastChange(page), "- [x] one\n- [ ] two");
    await page.close();
  });

  test("the drawn caret follows the selection head and gives way to handles for a selection", async () => {
    const page = await harness.open({ value: "Some words to select here" });
    await page.locator(".ProseMirror p").click();
    await page.keyboard.press("End");
    await page.waitForTimeout(50);
    const caret = page.locator(".tdl-caret");
    assert.equal(await caret.getAttribute("data-visible"), "true");
    const [caretBox, endRect] = await page.evaluate(() => {
      const box = document.querySelector(".tdl-caret").getBoundingClientRect();
      const range = document.createRange();
      const text = document.querySelector(".ProseMirror p").firstChild;
      range.setStart(text, text.length);
      return [box.toJSON(), range.getBoundingClientRect().toJSON()];
    });
    assert.ok(Math.abs(caretBox.left + 1.5 - endRect.left) < 1, `caret at the end of the line: ${caretBox.left} vs ${endRect.left}`);
    assert.equal(caretBox.width, 3);

    await page.keyboard.press("Shift+Home");
    await page.waitForTimeout(50);
    assert.equal(await caret.getAttribute("data-visible"), "false");
    assert.equal(await page.locator(".tdl-handle-start").getAttribute("data-visible"), "true");
    assert.equal(await page.locator(".tdl-selection").count() > 0, true);

    await page.evaluate(() => document.activeElement.blur());
    await page.waitForTimeout(50);
    assert.equal(await caret.getAttribute("data-visible"), "false");
    assert.equal(await page.locator(".tdl-handle-start").getAttribute("data-visible"), "false");
    await page.close();
  });
});
