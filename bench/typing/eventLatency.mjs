// Key latencies from a browser trace: the browser's own "EventLatency"
// records follow each input event from its creation to the frame that shows
// its effect being presented, in stages. Trace categories to record:
// EVENT_LATENCY_CATEGORIES.

export const EVENT_LATENCY_CATEGORIES = "benchmark,input";

/** Async trace spans (begin/end pairs), each as { name, key (process and id), begin, end (ms), args }. */
function asyncSpans(events) {
  const open = new Map();
  const spans = [];
  for (const event of [...events].sort((a, b) => a.ts - b.ts)) {
    if ((event.ph !== "b" && event.ph !== "e") || !event.id2) continue;
    const key = `${event.pid}|${event.id2.local ?? event.id2.global}|${event.name}`;
    if (event.ph === "b") open.set(key, event);
    else if (open.has(key)) {
      const begin = open.get(key);
      open.delete(key);
      spans.push({ name: event.name, key: key.slice(0, key.lastIndexOf("|")), begin: begin.ts / 1000, end: event.ts / 1000, args: begin.args });
    }
  }
  return spans;
}

/**
 * For each key press, in ms: `painted`, from the key event's creation until
 * the page has painted the frame showing it (the key handled on the page's
 * main thread, then the frame's style, layout and paint, committed to the
 * compositor); `presented`, until that frame was on screen (after raster and
 * the display compositor); `handling`, the time the page's main thread spent
 * handling the key event itself.
 */
export function keyLatencies(events) {
  const spans = asyncSpans(events);
  const stages = new Map();
  for (const span of spans) {
    if (span.name === "EventLatency") continue;
    const list = stages.get(span.key) ?? [];
    list.push(span);
    stages.set(span.key, list);
  }
  const ends = (list, name) => list.filter((stage) => stage.name === name).map((stage) => stage.end);
  return spans
    .filter((span) => span.name === "EventLatency" && span.args?.event_latency?.event_type === "KEY_PRESSED")
    .map((key) => {
      const inside = (stages.get(key.key) ?? []).filter((stage) => stage.begin >= key.begin && stage.end <= key.end);
      const committed = [...ends(inside, "Commit"), ...ends(inside, "RendererMainFinishedToCommit")];
      if (committed.length === 0) return null;
      const handling = inside
        .filter((stage) => stage.name === "RendererMainProcessing")
        .reduce((sum, stage) => sum + stage.end - stage.begin, 0);
      return { painted: Math.max(...committed) - key.begin, presented: key.end - key.begin, handling };
    })
    .filter((key) => key !== null);
}
