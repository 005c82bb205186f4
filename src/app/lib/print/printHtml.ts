// Printing a document through a frame of its own, so the system print dialog
// prints that document and not the application's page.

const PRINT_DELAY_MS = 60;
const REMOVE_DELAY_MS = 500;

/**
 * The frame documents are shown in: nothing in them runs (no scripts), yet
 * the page may print them (same origin, modals) and their links open new windows.
 */
export const DOCUMENT_FRAME_SANDBOX = "allow-same-origin allow-modals allow-popups allow-popups-to-escape-sandbox";

/** Opens the system print dialog for `html`. Errors at any step are ignored. */
export function printHtmlViaIframe(html: string): void {
  try {
    const frame = document.createElement("iframe");
    frame.setAttribute("sandbox", DOCUMENT_FRAME_SANDBOX);
    frame.setAttribute("aria-hidden", "true");
    frame.setAttribute("data-tdl-print-frame", "");
    frame.style.cssText = "position: fixed; right: 0; bottom: 0; width: 0; height: 0; border: 0;";
    let removal: ReturnType<typeof setTimeout> | null = null;
    const removeSoon = () => {
      if (removal === null) removal = setTimeout(() => frame.remove(), REMOVE_DELAY_MS);
    };
    const print = () => {
      setTimeout(() => {
        try {
          const view = frame.contentWindow;
          if (!view) return removeSoon();
          view.addEventListener("afterprint", removeSoon);
          view.focus();
          view.print();
        } catch {
          // the dialog may be refused; the frame still goes
        }
        removeSoon();
      }, PRINT_DELAY_MS);
    };
    frame.addEventListener("load", print, { once: true });
    frame.srcdoc = html;
    document.body.append(frame);
  } catch {
    // nothing to print with
  }
}
