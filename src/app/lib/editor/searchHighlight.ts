// In-note search: every match of the query in the document is highlighted,
// the active one more strongly. Each text run (text with one set of marks) is
// searched on its own, so a match never spans differently formatted text.
// The whole document is searched, including the blocks drawn as stand-ins;
// showing a match first gets its block drawn.
import type { Node as PMNode } from "@tiptap/pm/model";
import { Plugin, PluginKey, type EditorState } from "@tiptap/pm/state";
import { Decoration, DecorationSet, type EditorView } from "@tiptap/pm/view";
import { blockWindowKey } from "./blockWindow";
import { scrollIntoPlace } from "./editorActions";

export interface SearchRange {
  from: number;
  to: number;
}

interface SearchState {
  query: string;
  index: number;
  matches: SearchRange[];
  decorations: DecorationSet;
}

interface SearchRequest {
  query: string;
  index: number;
}

export const searchKey = new PluginKey<SearchState>("tdl-search");

const MATCH_CLASS = "tdl-search";
const ACTIVE_CLASS = "tdl-search-active";

/** Lower-cased one character at a time, so offsets stay those of `text`. */
function lowerKeepingOffsets(text: string): string {
  const lower = text.toLowerCase();
  if (lower.length === text.length) return lower;
  let out = "";
  for (const c of text) {
    const l = c.toLowerCase();
    out += l.length === c.length ? l : c;
  }
  return out;
}

/** The matches of `query` in `doc`, in document order, each within one text run. */
export function findMatches(doc: PMNode, query: string): SearchRange[] {
  const needle = query.toLowerCase();
  const matches: SearchRange[] = [];
  if (!needle) return matches;
  doc.descendants((node, pos) => {
    if (!node.isText) return true;
    const haystack = lowerKeepingOffsets(node.text ?? "");
    for (let at = haystack.indexOf(needle); at !== -1; at = haystack.indexOf(needle, at + needle.length)) {
      matches.push({ from: pos + at, to: pos + at + needle.length });
    }
    return false;
  });
  return matches;
}

/** The active match's place in a list of `count`: the index modulo the count, from the start also below zero. */
export function activeMatchIndex(index: number, count: number): number {
  return count === 0 ? -1 : ((index % count) + count) % count;
}

function decorate(doc: PMNode, matches: SearchRange[], index: number): DecorationSet {
  if (matches.length === 0) return DecorationSet.empty;
  const active = activeMatchIndex(index, matches.length);
  return DecorationSet.create(
    doc,
    matches.map((m, i) => Decoration.inline(m.from, m.to, { class: i === active ? `${MATCH_CLASS} ${ACTIVE_CLASS}` : MATCH_CLASS })),
  );
}

function searchState(doc: PMNode, query: string, index: number): SearchState {
  const matches = findMatches(doc, query);
  return { query, index, matches, decorations: decorate(doc, matches, index) };
}

const EMPTY: SearchState = { query: "", index: 0, matches: [], decorations: DecorationSet.empty };

export function createSearchHighlight(): Plugin<SearchState> {
  return new Plugin<SearchState>({
    key: searchKey,
    state: {
      init: () => EMPTY,
      apply(tr, previous, _old, state) {
        const request = tr.getMeta(searchKey) as SearchRequest | undefined;
        if (request) return request.query ? searchState(state.doc, request.query, request.index) : EMPTY;
        if (!tr.docChanged || !previous.query) return previous;
        return searchState(state.doc, previous.query, previous.index);
      },
    },
    props: {
      decorations: (state) => searchKey.getState(state)?.decorations,
    },
  });
}

/** The active match of `state`, if any. */
export function activeMatch(state: EditorState): SearchRange | null {
  const search = searchKey.getState(state);
  if (!search || search.matches.length === 0) return null;
  return search.matches[activeMatchIndex(search.index, search.matches.length)];
}

/** The top-level block holding `pos`, as a span. */
function blockAround(doc: PMNode, pos: number): SearchRange {
  const $pos = doc.resolve(pos);
  const from = $pos.depth > 0 ? $pos.before(1) : pos;
  const block = doc.nodeAt(from);
  return { from, to: from + (block?.nodeSize ?? 0) };
}

/** The element holding the text at `pos`. */
function elementAt(view: EditorView, pos: number): HTMLElement | null {
  const { node } = view.domAtPos(pos, 1);
  const element = node instanceof HTMLElement ? node : node.parentElement;
  return element && view.dom.contains(element) ? element : null;
}

/**
 * Sets the query and the active index, and returns how many matches there
 * are. When there is one, the element holding the start of the active match
 * is drawn (if it was away from the view) and scrolled smoothly to the middle
 * of its scroll area.
 */
export function setSearch(view: EditorView, query: string, index: number): number {
  view.dispatch(view.state.tr.setMeta(searchKey, { query, index } satisfies SearchRequest).setMeta("addToHistory", false));
  const active = activeMatch(view.state);
  if (!active) return 0;
  const window = blockWindowKey.getState(view.state);
  if (window && (active.from < window.from || active.to > window.to)) {
    view.dispatch(view.state.tr.setMeta(blockWindowKey, blockAround(view.state.doc, active.from)).setMeta("addToHistory", false));
  }
  const element = elementAt(view, active.from);
  if (element) scrollIntoPlace(element, "center");
  return searchKey.getState(view.state)?.matches.length ?? 0;
}
