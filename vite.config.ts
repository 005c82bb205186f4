/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

// Two builds of one interface: "desktop" is embedded into the host,
// "web" is served by the notes service.
export default defineConfig(({ mode }) => {
  const desktop = mode !== "web";
  return {
    root: ".",
    publicDir: "public",
    plugins: [react()],
    define: {
      "import.meta.env.VITE_IS_DESKTOP": JSON.stringify(desktop ? "true" : "false"),
    },
    build: {
      outDir: desktop ? "dist/desktop" : "dist/web",
      emptyOutDir: true,
      target: "es2022",
      assetsInlineLimit: 0,
      chunkSizeWarningLimit: 2000,
    },
    worker: { format: "es" },
    server: { port: 5173, strictPort: true },
    test: {
      include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
      environment: "node",
      testTimeout: 20000,
    },
  };
});
