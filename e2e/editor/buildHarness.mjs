// Builds the editor harness page (or another page of the tests and
// benchmarks) with Vite into a temporary folder.
import { build } from "vite";
import react from "@vitejs/plugin-react";
import { mkdtemp } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

const harness = fileURLToPath(new URL("./harness", import.meta.url));

/** `minify: false` keeps function names readable in a profile; `root`: the folder of the page's index.html. */
export async function buildHarness({ minify = true, root = harness } = {}) {
  const outDir = await mkdtemp(join(tmpdir(), "tindral-editor-harness-"));
  await build({
    root,
    configFile: false,
    logLevel: "warn",
    base: "./",
    plugins: [react()],
    define: { "import.meta.env.VITE_IS_DESKTOP": JSON.stringify("true") },
    build: { outDir, emptyOutDir: true, minify, target: "es2022", assetsInlineLimit: 0, chunkSizeWarningLimit: 4000 },
  });
  return outDir;
}
