// The in-note search bar. The page hands each query and active index to the
// editor, which reports how many matches there are.
import { useEffect, useRef, useState } from "react";
import "./SearchOverlay.css";

export interface SearchOverlayProps {
  open: boolean;
  /** Shows `query` with `index` active in the editor; answers the number of matches. */
  onSearch: (query: string, index: number) => number;
  /** Closing: the page clears the search and puts the caret at the end of the body. */
  onClose: () => void;
}

export function SearchOverlay({ open, onSearch, onClose }: SearchOverlayProps) {
  const [query, setQuery] = useState("");
  const [index, setIndex] = useState(0);
  const [count, setCount] = useState(0);
  const field = useRef<HTMLInputElement>(null);
  const search = useRef(onSearch);
  search.current = onSearch;

  useEffect(() => {
    if (!open) {
      setQuery("");
      setIndex(0);
      setCount(0);
      return;
    }
    const frame = requestAnimationFrame(() => field.current?.focus());
    return () => cancelAnimationFrame(frame);
  }, [open]);

  useEffect(() => {
    if (open) setCount(search.current(query, index));
  }, [open, query, index]);

  if (!open) return null;
  const step = (by: 1 | -1) => {
    if (count > 0) setIndex((i) => (((i + by) % count) + count) % count);
  };

  return (
    <div className="tdl-search-bar" role="search">
      <input
        ref={field}
        className="tdl-search-field"
        type="search"
        placeholder="Search in note…"
        aria-label="Search in note"
        value={query}
        onChange={(event) => {
          setQuery(event.target.value);
          setIndex(0);
        }}
        onKeyDown={(event) => {
          if (event.key === "Enter") {
            event.preventDefault();
            step(event.shiftKey ? -1 : 1);
          } else if (event.key === "Escape") {
            event.preventDefault();
            event.stopPropagation();
            onClose();
          }
        }}
      />
      {query && (
        <span className={`tdl-search-count${count === 0 ? " is-none" : ""}`} aria-live="polite">
          {count === 0 ? "no matches" : `${index + 1} / ${count}`}
        </span>
      )}
      <button type="button" aria-label="Previous match" disabled={count === 0} onClick={() => step(-1)}>
        ↑
      </button>
      <button type="button" aria-label="Next match" disabled={count === 0} onClick={() => step(1)}>
        ↓
      </button>
      <button type="button" aria-label="Close search" onClick={onClose}>
        ×
      </button>
    </div>
  );
}
