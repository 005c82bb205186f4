// A page that hosts the Focus Editor for the browser tests and the typing
// benchmark. The test sets window.__harnessConfig before the page loads;
// the page records what the editor reports.
import { StrictMode, Suspense, lazy, useState } from "react";
import { createRoot } from "react-dom/client";
import type { FocusEditorHandle } from "../../../src/app/components/Editor/FocusEditor";
import "../../../src/styles/theme.css";

const FocusEditor = lazy(() => import("../../../src/app/components/Editor/FocusEditor"));

interface HarnessConfig {
  value?: string;
  focusMode?: boolean;
  fontSize?: number;
  /** "ok": uploads answer with an address after `uploadDelayMs`; "fail": they fail; absent: no uploader. */
  upload?: "ok" | "fail";
  uploadDelayMs?: number;
  rehost?: boolean;
}

interface HarnessRecord {
  changes: string[];
  plainTexts: string[];
  pasted: { from: number; to: number }[];
  uploads: string[];
  rehosted: string[];
  taskChecks: number;
  fontSizes: number[];
  setFocusMode?: (on: boolean) => void;
  /** The page's handle on the editor, as the note page holds it. */
  handle: FocusEditorHandle | null;
}

declare global {
  interface Window {
    __harnessConfig?: HarnessConfig;
    __harness: HarnessRecord;
  }
}

const config: HarnessConfig = window.__harnessConfig ?? {};
const record: HarnessRecord = {
  changes: [],
  plainTexts: [],
  pasted: [],
  uploads: [],
  rehosted: [],
  taskChecks: 0,
  fontSizes: [],
  handle: null,
};
window.__harness = record;

let uploadCount = 0;
const uploadImage = config.upload
  ? (file: File) =>
      new Promise<string>((resolve, reject) => {
        const n = ++uploadCount;
        record.uploads.push(file.name);
        setTimeout(() => {
          if (config.upload === "fail") reject(new Error("upload refused"));
          else resolve(`http://127.0.0.1:8787/blob/uploaded-${n}-${file.name}`);
        }, config.uploadDelayMs ?? 0);
      })
  : undefined;

const rehostImageUrl = config.rehost
  ? async (url: string) => {
      record.rehosted.push(url);
      return `http://127.0.0.1:8787/blob/rehosted-${record.rehosted.length}.png`;
    }
  : undefined;

/** Keeps the latest reports only: the benchmark types hundreds of keys into long notes. */
function keep<T>(list: T[], item: T): void {
  list.push(item);
  if (list.length > 20) list.shift();
}

function Page() {
  const [focusMode, setFocusMode] = useState(config.focusMode ?? false);
  const [fontSize, setFontSize] = useState(config.fontSize ?? 20);
  record.setFocusMode = setFocusMode;
  return (
    <div className="note-scroll-root" style={{ height: "100vh", overflow: "auto" }}>
      <div style={{ maxWidth: 720, margin: "0 auto", padding: focusMode ? "33vh 24px" : "48px 24px" }}>
        <Suspense fallback={null}>
          <FocusEditor
            ref={(handle) => {
              record.handle = handle;
            }}
            value={config.value ?? ""}
            focusMode={focusMode}
            fontSize={fontSize}
            fontFamily="'DejaVu Sans Mono', monospace"
            onChange={(markdown) => keep(record.changes, markdown)}
            onPlainTextChange={(text) => keep(record.plainTexts, text)}
            onFontSizeChange={(size) => {
              record.fontSizes.push(size);
              setFontSize(size);
            }}
            uploadImage={uploadImage}
            rehostImageUrl={rehostImageUrl}
            onPasted={(range) => record.pasted.push(range)}
            onTaskChecked={() => record.taskChecks++}
          />
        </Suspense>
      </div>
    </div>
  );
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Page />
  </StrictMode>,
);
