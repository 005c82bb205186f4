export type WindowRole = "main" | "capture";

/** The window's role, decided once at boot: "capture" only for the capture panel. */
export function decideWindowRole(isDesktop: boolean, readLabel: () => string | null): WindowRole {
  if (!isDesktop) return "main";
  try {
    return readLabel() === "capture" ? "capture" : "main";
  } catch {
    return "main";
  }
}
