// Paste of text and images, rehosting of pasted images, and caret memory.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { lastChange, startHarness, withEditor } from "./harnessPage.mjs";

/** Dispatches a paste on the editor with the given clipboard contents. */
function paste(page, { text = "", html = "", files = [] }) {
  return page.evaluate(
    ({ text, html, files }) => {
      const data = new DataTransfer();
      if (text) data.setData("text/plain", text);
      if (html) data.setData("text/html", html);
      for (const name of files) data.items.add(new File([new Uint8Array([137, 80, 78, 71])], name, { type: "image/png" }));
      const event = new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true });
      document.querySelector(".ProseMirror").dispatchEvent(event);
    },
    { text, html, files },
  );
}

const settle = (page) => page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));

describe("paste", () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => harness?.close());

  test("pasted plain text is read as markdown and its range is reported; a blank paste reports nothing", async () => {
    const page = await harness.open({ value: "Start" });
    await page.locator(".ProseMirror p").click();
    await page.keyboard.press("End");
    await paste(page, { text: "   " });
    await settle(page);
    assert.deepEqual(await page.evaluate(() => window.__harness.pasted), []);

    await paste(page, { text: " with **bold** and <u>under</u>" });
    await settle(page);
    assert.equal(await lastChange(page), "Start with **bold** and <u>under</u>");
    const pasted = await page.evaluate(() => window.__harness.pasted);
    assert.equal(pasted.length, 1);
    assert.ok(pasted[0].to > pasted[0].from);
    await page.close();
  });

  test("pasted images are uploaded and inserted at the paste point, later finishers first", async () => {
    const page = await harness.open({ value: "Before\n\nAfter", upload: "ok", uploadDelayMs: 30 });
    await page.locator(".ProseMirror p").first().click();
    await page.keyboard.press("End");
    await paste(page, { files: ["one.png", "two.png"] });
    await page.waitForFunction(() => document.querySelectorAll(".ProseMirror img").length === 2);
    const written = await lastChange(page);
    assert.match(written, /^Before\n\n<img src="[^"]+uploaded-2-two\.png">\n\n<img src="[^"]+uploaded-1-one\.png">\n\nAfter$/);
    await page.close();
  });

  test("dropped images are uploaded and inserted where they were dropped", async () => {
    const page = await harness.open({ value: "First\n\nSecond\n\nThird", upload: "ok" });
    const target = await page.locator(".ProseMirror p").nth(1).boundingBox();
    await page.evaluate(({ x, y }) => {
      const data = new DataTransfer();
      data.items.add(new File([new Uint8Array([137, 80, 78, 71])], "dropped.png", { type: "image/png" }));
      const event = new DragEvent("drop", { dataTransfer: data, clientX: x, clientY: y, bubbles: true, cancelable: true });
      document.querySelector(".ProseMirror").dispatchEvent(event);
    }, { x: target.x + target.width - 2, y: target.y + target.height / 2 });
    await page.waitForFunction(() => document.querySelectorAll(".ProseMirror img").length === 1);
    assert.match(await lastChange(page), /^First\n\nSecond\n\n<img src="[^"]+uploaded-1-dropped\.png">\n\nThird$/);
    await page.close();
  });

  test("failed uploads insert nothing and are logged", async () => {
    const page = await harness.open({ value: "Text", upload: "fail" });
    const errors = [];
    page.on("console", (message) => message.type() === "error" && errors.push(message.text()));
    await page.locator(".ProseMirror p").click();
    await paste(page, { files: ["one.png", "two.png"] });
    await page.waitForFunction(() => window.__harness.uploads.length === 2);
    await settle(page);
    assert.equal(await page.locator(".ProseMirror img").count(), 0);
    assert.equal(errors.filter((text) => text.startsWith("Image upload (paste/drop) failed")).length, 2);
    await page.close();
  });

  test("external images of a paste are rehosted once per address; images on the store are left alone", async () => {
    const page = await harness.open({ value: "Text", rehost: true });
    await page.locator(".ProseMirror p").click();
    await page.keyboard.press("End");
    const html =
      '<p>pasted</p><img src="https://elsewhere.example/cat.png"><img src="http://127.0.0.1:8787/blob/own.png"><img src="https://elsewhere.example/cat.png">';
    await paste(page, { html, text: "pasted" });
    await page.waitForFunction(() => !document.querySelector('.ProseMirror img[src*="elsewhere"]'));
    assert.deepEqual(await page.evaluate(() => window.__harness.rehosted), ["https://elsewhere.example/cat.png"]);
    const sources = await page.locator(".ProseMirror img").evaluateAll((images) => images.map((img) => img.getAttribute("src")));
    assert.deepEqual(sources, [
      "http://127.0.0.1:8787/blob/rehosted-1.png",
      "http://127.0.0.1:8787/blob/own.png",
      "http://127.0.0.1:8787/blob/rehosted-1.png",
    ]);
    // The address change is not an undo step: undo removes the paste itself.
    await page.keyboard.press("Control+z");
    assert.equal(await page.locator(".ProseMirror img").count(), 0);
    await page.close();
  });
});

describe("caret memory", () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => harness?.close());

  test("the caret returns where it was in the page, and focus follows after a moment", async () => {
    const page = await harness.open(
      { value: "First paragraph here\n\nSecond one" },
      { beforeLoad: () => sessionStorage.setItem("tdl_cursor_/", "8") },
    );
    await page.waitForFunction(() => document.activeElement?.classList.contains("ProseMirror"));
    assert.equal(await withEditor(page, (editor) => editor.state.selection.head), 8);
    await page.keyboard.type("X");
    assert.equal(await lastChange(page), "First pXaragraph here\n\nSecond one");
    await page.waitForFunction(() => sessionStorage.getItem("tdl_cursor_/") === "9");
    await page.close();
  });

  test("a remembered position beyond the end of a shorter note is ignored", async () => {
    const page = await harness.open({ value: "Short" }, { beforeLoad: () => sessionStorage.setItem("tdl_cursor_/", "500") });
    await page.waitForTimeout(200);
    assert.equal(await withEditor(page, (editor) => editor.state.selection.head), 1);
    assert.equal(await page.evaluate(() => !!document.activeElement?.closest(".ProseMirror")), false);
    await page.close();
  });
});
