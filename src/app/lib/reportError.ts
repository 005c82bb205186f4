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

/**
 * A service's error text as the sentence a person reads: a capital first
 * letter and a closing full stop ("wrong e-mail address or password" reads
 * "Wrong e-mail address or password.").
 */
export function asSentence(text: string): string {
  const trimmed = text.trim();
  if (!trimmed) return trimmed;
  const capital = trimmed[0].toLocaleUpperCase() + trimmed.slice(1);
  return /[.!?…]$/.test(capital) ? capital : `${capital}.`;
}
