import "./Chrome.css";

const TEXT_ROWS: readonly (readonly string[])[] = [
  ["100%", "80%", "90%", "60%"],
  ["85%", "75%", "95%"],
];

/** Stands in for the note page while it loads. */
export function EditorSkeleton() {
  return (
    <div className="tdl-skeleton" aria-hidden="true">
      <div className="tdl-skeleton-inner">
        <div className="tdl-skeleton-bar tdl-skeleton-title" />
        {TEXT_ROWS.map((rows, group) => (
          <div className="tdl-skeleton-group" key={group}>
            {rows.map((width, i) => (
              <div className="tdl-skeleton-bar tdl-skeleton-line" style={{ width }} key={i} />
            ))}
          </div>
        ))}
      </div>
    </div>
  );
}
