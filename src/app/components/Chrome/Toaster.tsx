import { Toaster as SonnerToaster } from "sonner";

/** The one notice host of a window; notices follow the system appearance. */
export function Toaster() {
  return (
    <SonnerToaster
      theme="system"
      toastOptions={{
        style: {
          background: "var(--popover)",
          color: "var(--popover-foreground)",
          border: "1px solid var(--border)",
        },
      }}
    />
  );
}
