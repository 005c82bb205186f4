// Categories: a note's free-text `category`, the built-in categories, the
// user's own categories (with optional icons, in the user's order) and the
// list of categories the library shows. Names compare ignoring case and runs
// of white space.

import { storageGet, storageSet } from "./browserStorage";

export const BUILTIN_CATEGORIES = [
  "Blogs",
  "Case Studies",
  "Work Experience",
  "Drafts",
  "Archive",
  "Imported",
] as const;

/** The implicit category of a note without one; never listed as a filter. */
export const UNCATEGORIZED = "uncategorized";

/** Fired on the window after every write of the user's categories. */
export const CATEGORIES_CHANGED_EVENT = "tdl:categories-changed";

export interface CustomCategory {
  name: string;
  /** SVG body markup, drawn in the current text colour. */
  icon?: string;
  builtin?: boolean;
}

export interface DisplayCategory {
  name: string;
  icon?: string;
  builtin: boolean;
}

const STORAGE_PREFIX = "tdl:categories:v1";

function storageKey(userKey: string): string {
  return `${STORAGE_PREFIX}:${userKey}`;
}

/** Trims and collapses white-space runs into one space. */
export function normalizeCategoryName(name: string): string {
  return name.trim().replace(/\s+/g, " ");
}

function nameKey(name: string): string {
  return normalizeCategoryName(name).toLowerCase();
}

const BUILTIN_KEYS = new Set(BUILTIN_CATEGORIES.map(nameKey));

function isBuiltinName(name: string): boolean {
  return BUILTIN_KEYS.has(nameKey(name));
}

function builtins(): CustomCategory[] {
  return BUILTIN_CATEGORIES.map((name) => ({ name, builtin: true }));
}

function fromStored(entry: unknown): CustomCategory | null {
  if (typeof entry === "string") return { name: entry, builtin: isBuiltinName(entry) };
  if (typeof entry !== "object" || entry === null) return null;
  const { name, icon, builtin } = entry as Record<string, unknown>;
  if (typeof name !== "string") return null;
  const category: CustomCategory = { name, builtin: builtin === true };
  if (typeof icon === "string") category.icon = icon;
  return category;
}

function store(userKey: string, list: CustomCategory[]): void {
  storageSet(storageKey(userKey), JSON.stringify(list));
}

/**
 * The user's categories, built-ins included. A first read stores the
 * built-ins; built-ins missing from the stored list (added by a later
 * version, or removed) are appended and stored. An unreadable entry reads as
 * the built-ins and is left as it is.
 */
export function readCustomCategories(userKey: string): CustomCategory[] {
  const raw = storageGet(storageKey(userKey));
  if (raw === null) {
    const list = builtins();
    store(userKey, list);
    return list;
  }
  let stored: unknown;
  try {
    stored = JSON.parse(raw);
  } catch {
    return builtins();
  }
  if (!Array.isArray(stored)) return builtins();

  const list = stored.map(fromStored).filter((c): c is CustomCategory => c !== null);
  const present = new Set(list.map((c) => nameKey(c.name)));
  const missing = builtins().filter((c) => !present.has(nameKey(c.name)));
  if (missing.length === 0) return list;
  const completed = [...list, ...missing];
  store(userKey, completed);
  return completed;
}

export function writeCustomCategories(userKey: string, list: CustomCategory[]): void {
  store(userKey, list);
  if (typeof window !== "undefined") window.dispatchEvent(new Event(CATEGORIES_CHANGED_EVENT));
}

/** Appends a new name; empty, "uncategorized", built-in and existing names change nothing. */
export function addCustomCategory(userKey: string, name: string, icon?: string): CustomCategory[] {
  const list = readCustomCategories(userKey);
  const clean = normalizeCategoryName(name);
  const key = clean.toLowerCase();
  if (!clean || key === UNCATEGORIZED || isBuiltinName(clean) || list.some((c) => nameKey(c.name) === key)) {
    return list;
  }
  const next = [...list, icon === undefined ? { name: clean } : { name: clean, icon }];
  writeCustomCategories(userKey, next);
  return next;
}

/** Removes the entry of that name; notes keep their category text. */
export function removeCustomCategory(userKey: string, name: string): CustomCategory[] {
  const list = readCustomCategories(userKey);
  const next = list.filter((c) => nameKey(c.name) !== nameKey(name));
  if (next.length === list.length) return list;
  writeCustomCategories(userKey, next);
  return next;
}

/** Sets the entry's icon, or clears it when none is given. */
export function setCustomCategoryIcon(userKey: string, name: string, icon?: string | null): CustomCategory[] {
  const list = readCustomCategories(userKey);
  if (!list.some((c) => nameKey(c.name) === nameKey(name))) return list;
  const next = list.map((c) => {
    if (nameKey(c.name) !== nameKey(name)) return c;
    const { icon: _old, ...rest } = c;
    return icon ? { ...rest, icon } : rest;
  });
  writeCustomCategories(userKey, next);
  return next;
}

/** Moves the entry at `from` to `to`; out-of-range or equal indexes change nothing. */
export function reorderCustomCategories(userKey: string, from: number, to: number): CustomCategory[] {
  const list = readCustomCategories(userKey);
  const inRange = (i: number) => Number.isInteger(i) && i >= 0 && i < list.length;
  if (!inRange(from) || !inRange(to) || from === to) return list;
  const next = [...list];
  const [moved] = next.splice(from, 1);
  next.splice(to, 0, moved);
  writeCustomCategories(userKey, next);
  return next;
}

/**
 * The categories to show: the stored list in its order, then every category
 * found on notes, each name once (ignoring case), without empty names and
 * "uncategorized". Names found only on notes are not built-in and have no icon.
 */
export function mergeCategories(
  list: readonly CustomCategory[],
  notes: readonly { category?: string | null }[],
): DisplayCategory[] {
  const taken = new Set<string>();
  const shown: DisplayCategory[] = [];
  const take = (raw: string, builtin: boolean, icon?: string) => {
    const name = normalizeCategoryName(raw);
    const key = name.toLowerCase();
    if (!name || key === UNCATEGORIZED || taken.has(key)) return;
    taken.add(key);
    shown.push(icon === undefined ? { name, builtin } : { name, builtin, icon });
  };
  for (const c of list) take(c.name, c.builtin === true, c.icon);
  for (const note of notes) take(note.category ?? "", false);
  return shown;
}

/** Notes in "blog" or "blogs" (any case) can be published. */
export function isBlogCategory(category: string | null | undefined): boolean {
  const key = (category ?? "").trim().toLowerCase();
  return key === "blog" || key === "blogs";
}
