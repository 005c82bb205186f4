// The failure notice of operations the user started.
import { toast } from "sonner";

/** Logs the error and shows a notice with the message; never throws. */
export function reportError(message: string, error: unknown, description?: string): void {
  try {
    console.error(message, error);
  } catch {
    // a console that throws must not turn a notice into a crash
  }
  try {
    toast.error(message, description === undefined ? undefined : { description });
  } catch {
    // no notice host: the log above is all there is
  }
}
