// Calls back when a task item turns checked (not when it is unchecked), so
// the page can play its sound.
import { Extension } from "@tiptap/core";
import { Plugin, PluginKey, type Transaction } from "@tiptap/pm/state";

export interface TaskCheckOptions {
  onChecked: () => void;
}

/** Whether the transaction turned some task item from unchecked to checked. */
function checksTask(tr: Transaction): boolean {
  const before = tr.before;
  if (!tr.docChanged) return false;
  const invert = tr.mapping.invert();
  let checked = false;
  tr.mapping.maps.forEach((map, i) => {
    map.forEach((_a, _b, newStart, newEnd) => {
      const rest = tr.mapping.slice(i + 1);
      const from = rest.map(newStart, -1);
      const to = Math.min(tr.doc.content.size, rest.map(newEnd, 1));
      tr.doc.nodesBetween(from, to, (node, pos) => {
        if (checked || node.type.name !== "taskItem" || !node.attrs.checked) return !checked;
        const oldNode = before.nodeAt(invert.map(pos, -1));
        if (oldNode?.type.name === "taskItem" && !oldNode.attrs.checked) checked = true;
        return !checked;
      });
    });
  });
  return checked;
}

export const TaskCheckSound = Extension.create<TaskCheckOptions>({
  name: "tdlTaskCheckSound",

  addOptions() {
    return { onChecked: () => {} };
  },

  addProseMirrorPlugins() {
    const { onChecked } = this.options;
    return [
      new Plugin({
        key: new PluginKey("tdl-task-check"),
        appendTransaction(transactions) {
          if (transactions.some(checksTask)) onChecked();
          return null;
        },
      }),
    ];
  },
});
