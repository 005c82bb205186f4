// Whole-document text (the markdown body, the plain-text projection) built
// from runs of top-level blocks. A run ends after a block chosen by the
// block's own size, not by its index, so typing or inserting a block changes
// only the run around it; every other run's text is taken from the last call.
import type { Node as PMNode } from "@tiptap/pm/model";

/** About one block in this many ends a run. */
const RUN_SPREAD = 24;
/** A run never grows longer than this, whatever the sizes of its blocks. */
const RUN_MAX = 96;

function endsRun(block: PMNode, length: number): boolean {
  return block.nodeSize % RUN_SPREAD === 0 || length >= RUN_MAX;
}

export interface RunWriter<S> {
  /** The text of a run of blocks, and the state after it, given the state before it. */
  write(blocks: readonly PMNode[], before: S): { text: string; after: S };
  sameState(a: S, b: S): boolean;
}

interface Written<S> {
  blocks: readonly PMNode[];
  before: S;
  text: string;
  after: S;
}

function sameBlocks(a: readonly PMNode[], b: readonly PMNode[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/**
 * A function from a document to its text, written run by run and kept: each
 * run is remembered by its first block, and reused while its blocks and the
 * state before it are the same.
 */
export function runCachedWriter<S>(writer: RunWriter<S>, initial: S): (doc: PMNode) => string {
  const written = new WeakMap<PMNode, Written<S>>();
  return (doc) => {
    // Joined by concatenation: the engine keeps the pieces and copies them
    // into one string only when the text is read, not on every keystroke.
    let text = "";
    let state = initial;
    let run: PMNode[] = [];
    const flush = () => {
      const kept = written.get(run[0]);
      if (kept && sameBlocks(kept.blocks, run) && writer.sameState(kept.before, state)) {
        text += kept.text;
        state = kept.after;
      } else {
        const fresh = writer.write(run, state);
        written.set(run[0], { blocks: run, before: state, ...fresh });
        text += fresh.text;
        state = fresh.after;
      }
      run = [];
    };
    doc.forEach((block) => {
      run.push(block);
      if (endsRun(block, run.length)) flush();
    });
    if (run.length) flush();
    return text;
  };
}
