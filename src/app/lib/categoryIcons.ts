// The built-in categories and their Remix icons, outline and filled.

export const CATEGORY_OPTIONS = [
  "Uncategorized",
  "Blogs",
  "Case Studies",
  "Work Experience",
  "Drafts",
  "Archive",
  "Imported",
] as const;

const ICON_BASE: Record<string, string> = {
  uncategorized: "price-tag-3",
  blogs: "newspaper",
  "case studies": "stack",
  "work experience": "briefcase",
  drafts: "file-edit",
  archive: "archive",
  imported: "download-cloud-2",
};

export const CATEGORY_ICONS: Record<string, string> = Object.fromEntries(
  CATEGORY_OPTIONS.map((name) => [name, `ri-${ICON_BASE[name.toLowerCase()]}-line`]),
);
export const CATEGORY_ICONS_FILL: Record<string, string> = Object.fromEntries(
  CATEGORY_OPTIONS.map((name) => [name, `ri-${ICON_BASE[name.toLowerCase()]}-fill`]),
);

/** The icon class of a category; an empty one is "uncategorized", any unknown one the price tag. */
export function getCategoryIcon(category: string | null | undefined, filled = false): string {
  const key = (category ?? "").trim().toLowerCase() || "uncategorized";
  const base = ICON_BASE[key] ?? ICON_BASE.uncategorized;
  return `ri-${base}-${filled ? "fill" : "line"}`;
}

/** Category names equal ignoring case; an empty one counts as "uncategorized". */
export function sameCategory(a: string | null | undefined, b: string | null | undefined): boolean {
  const norm = (c: string | null | undefined) => (c ?? "").trim().toLowerCase() || "uncategorized";
  return norm(a) === norm(b);
}
