import { useMediaQuery } from "./useMediaQuery";

/** The narrow-window test of the interface. */
export const NARROW_WINDOW_QUERY = "(max-width: 640px)";

export function useIsMobile(query: string = NARROW_WINDOW_QUERY): boolean {
  return useMediaQuery(query);
}
