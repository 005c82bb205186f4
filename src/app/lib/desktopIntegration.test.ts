import { describe, expect, it, vi } from "vitest";
import { openablePath, startOpenedFiles, type OpenedFilesDeps } from "./desktopIntegration";
import { openedRecord as record } from "./testing/openedRecord";
import type { VaultNote } from "./vaultRecords";

describe("openablePath", () => {
  it.each([
    ["file:///home/u/Plan.md", "/home/u/Plan.md"],
    ["file:///home/u/Notes%20A.MARKDOWN", "/home/u/Notes A.MARKDOWN"],
    ["file:///home/u/todo.txt", "/home/u/todo.txt"],
    ["file:///home/u/paper.pdf", null],
    ["tindral://auth?ticket=abc", null],
    ["https://example.com/a.md", null],
  ])("%s", (url, path) => expect(openablePath(url)).toBe(path));
});

function setup(current: string[] | null | Error) {
  let deliver: (urls: string[]) => void = () => {};
  const navigate = vi.fn();
  const showNote = vi.fn();
  const importFile = vi.fn(async (_scope: string, path: string) =>
    path.endsWith("missing.md") ? null : record(`note-1700000000000-${path.length}abcde`, "Plan"),
  );
  const deps: OpenedFilesDeps = {
    current: () => (current instanceof Error ? Promise.reject(current) : Promise.resolve(current)),
    subscribe: (cb) => {
      deliver = cb;
      return () => (deliver = () => {});
    },
    scope: () => "user_9",
    importFile,
    showNote,
    announce: vi.fn(async () => {}),
    navigate,
  };
  return { deps, navigate, showNote, importFile, deliver: (urls: string[]) => deliver(urls) };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

describe("startOpenedFiles", () => {
  it("imports the launch's files into the remembered scope and opens each note", async () => {
    const s = setup(["file:///home/u/Plan.md", "file:///home/u/a.pdf", "tindral://auth?ticket=t"]);
    const stop = startOpenedFiles(s.deps);
    await settle();
    expect(s.importFile).toHaveBeenCalledTimes(1);
    expect(s.importFile).toHaveBeenCalledWith("user_9", "/home/u/Plan.md");
    expect(s.showNote).toHaveBeenCalledTimes(1);
    expect(s.navigate).toHaveBeenCalledWith(expect.stringMatching(/^\/note\/plan-/));
    stop();
  });

  it("handles later deliveries, skips files that came back empty, and a failed read counts as none", async () => {
    const s = setup(new Error("no host"));
    const stop = startOpenedFiles(s.deps);
    await settle();
    expect(s.importFile).not.toHaveBeenCalled();
    s.deliver(["file:///home/u/missing.md", "file:///home/u/b.markdown"]);
    await settle();
    expect(s.importFile).toHaveBeenCalledTimes(2);
    expect(s.navigate).toHaveBeenCalledTimes(1);
    stop();
  });

  it("after stop, an import still running no longer touches the store or navigates", async () => {
    const s = setup(null);
    let finish!: (r: VaultNote) => void;
    s.importFile.mockImplementationOnce(() => new Promise((r) => (finish = r)));
    const stop = startOpenedFiles(s.deps);
    s.deliver(["file:///home/u/c.md"]);
    await settle();
    stop();
    finish(record("note-1700000000000-zzzzzz", "C"));
    await settle();
    expect(s.showNote).not.toHaveBeenCalled();
    expect(s.navigate).not.toHaveBeenCalled();
  });
});
