// The card's category chip and the menu that moves the note to another category.

import { useEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { CATEGORY_OPTIONS, getCategoryIcon, sameCategory } from "../../lib/categoryIcons";

export interface CategoryMenuProps {
  category: string;
  published: boolean;
  options?: readonly string[];
  onChange?: (category: string) => void;
}

export function CategoryMenu({ category, published, options, onChange }: CategoryMenuProps) {
  const chip = useRef<HTMLButtonElement>(null);
  const [at, setAt] = useState<{ left: number; top: number } | null>(null);

  useEffect(() => {
    if (!at) return;
    const close = () => setAt(null);
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      e.stopImmediatePropagation();
      close();
    };
    window.addEventListener("scroll", close, true);
    window.addEventListener("resize", close);
    window.addEventListener("keydown", onKey, true);
    return () => {
      window.removeEventListener("scroll", close, true);
      window.removeEventListener("resize", close);
      window.removeEventListener("keydown", onKey, true);
    };
  }, [at]);

  const rows = ["Uncategorized", ...(options ?? CATEGORY_OPTIONS.slice(1))];
  const stop = (e: React.SyntheticEvent) => e.stopPropagation();
  const label = (
    <>
      <i className={getCategoryIcon(category)} aria-hidden="true" />
      <span className="tdl-card-chip-name">{category || "uncategorized"}</span>
      {published && <i className="ri-checkbox-circle-fill tdl-card-published" aria-label="Published" />}
    </>
  );
  if (!onChange) return <span className="tdl-card-chip">{label}</span>;

  return (
    <>
      <button
        type="button"
        ref={chip}
        className="tdl-card-chip is-interactive"
        data-card-control=""
        aria-haspopup="menu"
        aria-label={`Category: ${category || "uncategorized"}`}
        onPointerDown={stop}
        onKeyDown={stop}
        onClick={(e) => {
          e.stopPropagation();
          const box = chip.current?.getBoundingClientRect();
          if (box) setAt({ left: box.left, top: box.bottom + 6 });
        }}
      >
        {label}
      </button>
      {at &&
        createPortal(
          // React events bubble out of a portal to the card: the menu's clicks stop here.
          <div className="tdl-category-backdrop" onPointerDown={() => setAt(null)} onClick={stop}>
            <div
              className="tdl-category-menu"
              role="menu"
              style={{ left: at.left, top: at.top }}
              onPointerDown={stop}
            >
              {rows.map((name) => (
                <button
                  key={name}
                  type="button"
                  role="menuitemradio"
                  aria-checked={sameCategory(name, category)}
                  onClick={() => {
                    setAt(null);
                    onChange(name === "Uncategorized" ? "uncategorized" : name);
                  }}
                >
                  <i className={getCategoryIcon(name)} aria-hidden="true" />
                  <span>{name}</span>
                  {sameCategory(name, category) && <i className="ri-check-line tdl-category-check" aria-hidden="true" />}
                </button>
              ))}
            </div>
          </div>,
          document.body,
        )}
    </>
  );
}
