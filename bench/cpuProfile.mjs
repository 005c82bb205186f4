// Summaries of a V8 CPU profile (as the inspector's Profiler.stop returns it),
// shared by the benchmarks' --profile options.

const frameName = ({ functionName, url, lineNumber }) =>
  `${functionName || "(anonymous)"} ${url.split("/").at(-1)}:${lineNumber + 1}`;

/** Milliseconds of self time per function (name and script). */
export function functionSelfTimes(cpu) {
  const byId = new Map(cpu.nodes.map((node) => [node.id, node]));
  const totals = new Map();
  cpu.samples.forEach((id, i) => {
    const name = frameName(byId.get(id).callFrame);
    totals.set(name, (totals.get(name) ?? 0) + (cpu.timeDeltas[i] ?? 0) / 1000);
  });
  return totals;
}

/** Milliseconds spent in each function including what it called (each function counted once per sample). */
export function functionTotalTimes(cpu) {
  const parentOf = new Map();
  for (const node of cpu.nodes) for (const child of node.children ?? []) parentOf.set(child, node.id);
  const byId = new Map(cpu.nodes.map((node) => [node.id, node]));
  const totals = new Map();
  cpu.samples.forEach((id, i) => {
    const ms = (cpu.timeDeltas[i] ?? 0) / 1000;
    const seen = new Set();
    for (let at = id; at !== undefined; at = parentOf.get(at)) {
      const name = frameName(byId.get(at).callFrame);
      if (seen.has(name)) continue;
      seen.add(name);
      totals.set(name, (totals.get(name) ?? 0) + ms);
    }
  });
  return totals;
}

/** The `count` largest entries, as indented lines of milliseconds divided by `per` and `unit`. */
export function top(totals, count, per = 1, unit = "ms") {
  return [...totals]
    .filter(([name]) => !/^\((idle|program|root)\)/.test(name))
    .sort((a, b) => b[1] - a[1])
    .slice(0, count)
    .map(([name, ms]) => `    ${(ms / per).toFixed(2).padStart(8)} ${unit}  ${name}`)
    .join("\n");
}
