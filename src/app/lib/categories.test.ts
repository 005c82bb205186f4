// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import {
  addCustomCategory,
  BUILTIN_CATEGORIES,
  CATEGORIES_CHANGED_EVENT,
  isBlogCategory,
  mergeCategories,
  readCustomCategories,
  removeCustomCategory,
  reorderCustomCategories,
  setCustomCategoryIcon,
  type CustomCategory,
} from "./categories";

const KEY = "tdl:categories:v1:u1";
const stored = () => JSON.parse(localStorage.getItem(KEY)!) as CustomCategory[];
const names = (list: { name: string }[]) => list.map((c) => c.name);
const builtinList = BUILTIN_CATEGORIES.map((name) => ({ name, builtin: true }));

let events = 0;
const onChange = () => events++;
beforeEach(() => {
  localStorage.clear();
  events = 0;
  window.addEventListener(CATEGORIES_CHANGED_EVENT, onChange);
});
afterEach(() => window.removeEventListener(CATEGORIES_CHANGED_EVENT, onChange));

describe("reading the user's categories", () => {
  it("a first read stores the six built-ins and returns them", () => {
    expect(readCustomCategories("u1")).toEqual(builtinList);
    expect(stored()).toEqual(builtinList);
    expect(localStorage.getItem("tdl:categories:v1:u2")).toBeNull();
  });

  it("reads the older list of plain strings, marking built-in names", () => {
    localStorage.setItem(KEY, JSON.stringify(["Travel", "drafts", ...BUILTIN_CATEGORIES.slice(0, 3), "Archive", "Imported"]));
    const list = readCustomCategories("u1");
    expect(list.slice(0, 2)).toEqual([
      { name: "Travel", builtin: false },
      { name: "drafts", builtin: true },
    ]);
    expect(names(list)).not.toContain("Drafts");
  });

  it("keeps valid objects, drops junk, and appends missing built-ins at the end", () => {
    localStorage.setItem(
      KEY,
      JSON.stringify([{ name: "Travel", icon: "<path d='M0'/>" }, { name: 3 }, null, 7, { name: "Blogs", icon: 5, builtin: true }]),
    );
    const list = readCustomCategories("u1");
    expect(list.slice(0, 2)).toEqual([
      { name: "Travel", icon: "<path d='M0'/>", builtin: false },
      { name: "Blogs", builtin: true },
    ]);
    expect(names(list).slice(2)).toEqual(BUILTIN_CATEGORIES.slice(1));
    expect(stored()).toEqual(list);
    expect(events).toBe(0);
  });

  it.each([
    ["unparseable", "{nope"],
    ["not an array", '{"name":"Travel"}'],
  ])("an %s entry reads as the built-ins and is not overwritten", (_name, value) => {
    localStorage.setItem(KEY, value);
    expect(readCustomCategories("u1")).toEqual(builtinList);
    expect(localStorage.getItem(KEY)).toBe(value);
  });
});

describe("changing the user's categories", () => {
  it.each([
    ["empty", "   "],
    ["uncategorized", " Uncategorized "],
    ["a built-in in other case and spacing", "  case   STUDIES "],
    ["an existing custom name", "travel"],
  ])("adding %s changes nothing", (_name, name) => {
    addCustomCategory("u1", "Travel");
    events = 0;
    const raw = localStorage.getItem(KEY);
    expect(addCustomCategory("u1", name)).toEqual(readCustomCategories("u1"));
    expect(localStorage.getItem(KEY)).toBe(raw);
    expect(events).toBe(0);
  });

  it("adding a new name appends it normalised and fires the change event", () => {
    const list = addCustomCategory("u1", "  Road \t trips ", "<circle/>");
    expect(list.at(-1)).toEqual({ name: "Road trips", icon: "<circle/>" });
    expect(stored()).toEqual(list);
    expect(events).toBe(1);
  });

  it("removes, sets and clears icons by name ignoring case", () => {
    addCustomCategory("u1", "Travel");
    const travel = { name: "Travel", builtin: false };
    expect(setCustomCategoryIcon("u1", "TRAVEL", "<svg/>").at(-1)).toEqual({ ...travel, icon: "<svg/>" });
    expect(stored().at(-1)).toEqual({ ...travel, icon: "<svg/>" });
    expect(setCustomCategoryIcon("u1", "travel").at(-1)).toEqual(travel);
    expect(names(removeCustomCategory("u1", "travel "))).toEqual([...BUILTIN_CATEGORIES]);
    expect(names(stored())).toEqual([...BUILTIN_CATEGORIES]);
    expect(events).toBe(4);
  });

  it.each([
    ["moves forward", 0, 2, ["Case Studies", "Work Experience", "Blogs", "Drafts", "Archive", "Imported"], 1],
    ["moves back", 5, 0, ["Imported", "Blogs", "Case Studies", "Work Experience", "Drafts", "Archive"], 1],
    ["equal indexes", 2, 2, [...BUILTIN_CATEGORIES], 0],
    ["from out of range", 6, 0, [...BUILTIN_CATEGORIES], 0],
    ["to out of range", 0, -1, [...BUILTIN_CATEGORIES], 0],
  ])("reorder %s", (_name, from, to, expected, fired) => {
    readCustomCategories("u1");
    expect(names(reorderCustomCategories("u1", from, to))).toEqual(expected);
    expect(names(stored())).toEqual(expected);
    expect(events).toBe(fired);
  });
});

describe("mergeCategories", () => {
  it("lists the stored order, then note categories, each name once with the stored icon", () => {
    const list: CustomCategory[] = [
      { name: "Blogs", builtin: true },
      { name: "Travel", icon: "<svg/>" },
    ];
    const notes = [
      { category: "travel" },
      { category: "uncategorized" },
      { category: "  " },
      { category: " Side   projects " },
      { category: "BLOGS" },
      { category: "side projects" },
    ];
    expect(mergeCategories(list, notes)).toEqual([
      { name: "Blogs", builtin: true },
      { name: "Travel", builtin: false, icon: "<svg/>" },
      { name: "Side projects", builtin: false },
    ]);
  });
});

it.each([
  ["blog", true],
  [" Blogs ", true],
  ["BLOG", true],
  ["blogging", false],
  ["", false],
  [null, false],
])("isBlogCategory(%j) is %s", (category, expected) => {
  expect(isBlogCategory(category)).toBe(expected);
});
