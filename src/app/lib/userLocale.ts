// The locale dates are written in: the browser's language when Intl takes it
// as a locale. A system set to the POSIX locale reports "c", which Intl
// refuses; the default locale then stands in.

export function userLocale(language = typeof navigator === "undefined" ? undefined : navigator.language): string | undefined {
  if (!language) return undefined;
  try {
    return Intl.getCanonicalLocales(language)[0];
  } catch {
    return undefined;
  }
}
