// Generated markdown as people write it, from a seed: hard-wrapped paragraphs
// with inline markup at the ends of lines, lists with other markers, wrapped
// items and blocks inside, quotes, code, aligned tables, HTML, reference
// definitions, footnotes, front matter and deeper headings.

/** mulberry32, seeded, so a failing document can be made again. */
function random(seed: number) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let x = a;
    x = Math.imul(x ^ (x >>> 15), x | 1);
    x ^= x + Math.imul(x ^ (x >>> 7), x | 61);
    return ((x ^ (x >>> 14)) >>> 0) / 4294967296;
  };
  const pick = <T>(items: readonly T[]): T => items[Math.floor(next() * items.length)];
  return { next, pick, int: (n: number) => Math.floor(next() * n) };
}
type Rand = ReturnType<typeof random>;

const WORDS = "the quiet note keeps every word a writer puts down in plain text while lines wrap at seventy columns".split(" ");
const INLINE = [
  "**important**",
  "*emphasis*",
  "_underscored_",
  "`code`",
  "[the guide](https://example.com/guide)",
  "[docs][ref]",
  "<https://example.com/a~b>",
  "https://example.org/path",
  "<kbd>Ctrl</kbd>",
  "<br>",
  "~~gone~~",
  "x < y",
  "[v2]",
  "a_b_c",
  "2 * 3",
  "#1",
  "&copy;",
  "**`--force`**",
  "[`useState`](https://react.dev/x)",
  "[![badge](https://img.example/b.svg)](https://ci.example/job)",
  "<!-- note -->",
  "footnote[^1]",
  "50%",
  "\\*kept\\*",
];

/** A paragraph hard-wrapped as a person types it, with inline markup at the ends of lines. */
function paragraph(r: Rand, indent = ""): string {
  const lines: string[] = [];
  for (let l = 1 + r.int(4); l > 0; l--) {
    const words = Array.from({ length: 3 + r.int(8) }, () => (r.next() < 0.2 ? r.pick(INLINE) : r.pick(WORDS)));
    lines.push(words.join(" "));
  }
  return lines.map((line, i) => (i ? indent : "") + line).join("\n");
}

function list(r: Rand, depth = 0): string {
  const ordered = r.next() < 0.4;
  const marker = ordered ? r.pick(["1.", "1)"]) : r.pick(["-", "*", "+"]);
  const loose = r.next() < 0.3;
  const tasks = !ordered && r.next() < 0.2;
  const items = Array.from({ length: 1 + r.int(4) }, (_, i) => {
    const bullet = ordered ? `${i + 1}${marker.slice(-1)}` : marker;
    const indent = " ".repeat(bullet.length + 1);
    const task = tasks ? r.pick(["[ ] ", "[x] "]) : "";
    let item = `${bullet} ${task}${paragraph(r, indent)}`;
    if (depth < 2 && r.next() < 0.25) item += "\n" + list(r, depth + 1).replace(/^/gm, indent);
    if (r.next() < 0.1) item += `\n\n${indent}\`\`\`\n${indent}code\n${indent}\`\`\``;
    return item;
  });
  return items.join(loose ? "\n\n" : "\n");
}

function table(r: Rand): string {
  const columns = 1 + r.int(3);
  const row = () => `| ${Array.from({ length: columns }, () => r.pick(WORDS)).join(" | ")} |`;
  const delimiter = `| ${Array.from({ length: columns }, () => r.pick(["---", ":---", "---:", ":---:"])).join(" | ")} |`;
  return [row(), delimiter, ...Array.from({ length: 1 + r.int(3) }, row)].join("\n");
}

function block(r: Rand): string {
  switch (r.int(14)) {
    case 0:
      return `${"#".repeat(1 + r.int(6))} ${paragraph(r).split("\n")[0]}`;
    case 1:
      return list(r);
    case 2:
      return "```" + r.pick(["", "js", "sh"]) + "\n" + r.pick(["let a = 1;", "echo *x*\n\n", "- [ ] not a task"]) + "\n```";
    case 3:
      return paragraph(r).replace(/^/gm, "> ");
    case 4:
      return table(r);
    case 5:
      return r.pick(["<!-- a comment\nover lines -->", '<p align="center">\n  <img src="logo.png" width="120">\n</p>', "<details>\n<summary>More</summary>\n\nHidden text.\n\n</details>"]);
    case 6:
      return "[ref]: https://example.com/ref \"Ref\"\n[^1]: The footnote text.";
    case 7:
      return r.pick(["---", "***", "___"]);
    case 8:
      return `![a picture](https://img.example/p.png "Caption")`;
    default:
      return paragraph(r);
  }
}

export function generatedMarkdown(seed: number): string {
  const r = random(seed);
  const blocks = Array.from({ length: 2 + r.int(8) }, () => block(r));
  const front = r.next() < 0.1 ? "---\ntitle: Generated\ntags: [a, b]\n---\n\n" : "";
  return front + blocks.join("\n\n") + "\n";
}
