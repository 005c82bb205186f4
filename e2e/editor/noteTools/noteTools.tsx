// A page that hosts the Focus Editor with the note page's reading and
// navigation tools (typography, heading index, search, print preview), wired
// the way the note page wires them. The test sets window.__harnessConfig
// before the page loads and opens the tools with the buttons at the top.
import { StrictMode, Suspense, lazy, useCallback, useRef, useState } from "react";
import { createRoot } from "react-dom/client";
import type { FocusEditorHandle } from "../../../src/app/components/Editor/FocusEditor";
import { SearchOverlay } from "../../../src/app/components/Search/SearchOverlay";
import { ScrollState } from "../../../src/app/components/Typography/ScrollState";
import { TypographyPanel } from "../../../src/app/components/Typography/TypographyPanel";
import { SPLIT_START } from "../../../src/app/components/PrintPreview/split";
import type { Heading } from "../../../src/app/lib/editor/headingIndex";
import { FONT_STACK, useTypography } from "../../../src/app/lib/typography";
import "../../../src/styles/theme.css";

const FocusEditor = lazy(() => import("../../../src/app/components/Editor/FocusEditor"));
const PreviewPane = lazy(() => import("../../../src/app/components/PrintPreview/PreviewPane"));

interface HarnessConfig {
  value?: string;
  title?: string;
}

declare global {
  interface Window {
    __harnessConfig?: HarnessConfig;
  }
}

const config: HarnessConfig = window.__harnessConfig ?? {};

function Page() {
  const [typography, setTypography] = useTypography();
  const [tool, setTool] = useState<"typography" | "search" | "print" | null>(null);
  const [headings, setHeadings] = useState<Heading[]>([]);
  const [percent, setPercent] = useState(0);
  const [body, setBody] = useState(config.value ?? "");
  const [split, setSplit] = useState(SPLIT_START);
  const editor = useRef<FocusEditorHandle>(null);
  const onSearch = useCallback((query: string, index: number) => editor.current?.search(query, index) ?? 0, []);
  const close = () => {
    setTool(null);
    editor.current?.focusEnd();
  };

  return (
    <>
      <div style={{ position: "fixed", top: 0, left: 0, zIndex: 70, display: "flex", gap: 4 }}>
        <button type="button" onClick={() => setTool("typography")}>Open typography</button>
        <button type="button" onClick={() => setTool("search")}>Open search</button>
        <button type="button" onClick={() => setTool("print")}>Open print preview</button>
      </div>
      <div
        className="note-scroll-root"
        style={{ height: "100vh", overflow: "auto", width: tool === "print" ? `${split}%` : "100%" }}
        onScroll={(event) => {
          const root = event.currentTarget;
          const room = root.scrollHeight - root.clientHeight;
          setPercent(room > 0 ? (root.scrollTop / room) * 100 : 0);
        }}
      >
        <div style={{ maxWidth: 720, margin: "0 auto", padding: "48px 24px" }}>
          <Suspense fallback={null}>
            <FocusEditor
              ref={editor}
              value={config.value ?? ""}
              fontFamily={FONT_STACK[typography.font]}
              fontSize={typography.fontSize}
              lineHeight={typography.lineHeight}
              letterSpacing={typography.letterSpacing}
              onFontSizeChange={(fontSize) => setTypography({ fontSize })}
              onChange={setBody}
              onHeadingsChange={setHeadings}
            />
          </Suspense>
        </div>
      </div>
      <ScrollState headings={headings} percent={percent} onJump={(pos) => editor.current?.scrollToHeading(pos)} />
      <TypographyPanel open={tool === "typography"} typography={typography} onChange={setTypography} onClose={close} />
      <SearchOverlay open={tool === "search"} onSearch={onSearch} onClose={() => {
        editor.current?.search("", 0);
        close();
      }} />
      {tool === "print" && (
        <Suspense fallback={null}>
          <PreviewPane title={config.title ?? ""} body={body} split={split} onSplitChange={setSplit} onClose={close} />
        </Suspense>
      )}
    </>
  );
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Page />
  </StrictMode>,
);
