// Images and YouTube embeds on the printed page: each becomes a figure of
// its width and alignment, with its caption below unless the caption is
// hidden. An embed's frame is made anew from its video id, on YouTube's own
// host, never from the address the note holds.

const YOUTUBE_ID = /^(?:https?:)?\/\/(?:www\.|m\.)?(?:youtube(?:-nocookie)?\.com\/(?:embed\/|shorts\/|v\/|watch\?(?:[^#]*&)?v=)|youtu\.be\/)([A-Za-z0-9_-]{11})(?![A-Za-z0-9_-])/;

/** The video id of a YouTube address, or null for any other address. */
export function youtubeVideoId(address: string): string | null {
  return YOUTUBE_ID.exec(address.trim())?.[1] ?? null;
}

/** The embed address of a video, with the player's controls on. */
export function youtubeEmbedUrl(id: string): string {
  return `https://www.youtube.com/embed/${id}?controls=1`;
}

const FRAME_ALLOW = "accelerometer; autoplay; clipboard-write; encrypted-media; gyroscope; picture-in-picture";

/** A width the figure can take: a length, a percentage, or a bare number of pixels; 100% otherwise. */
function figureWidth(width: string | null): string {
  const value = (width ?? "").trim();
  if (/^\d+(?:\.\d+)?$/.test(value)) return `${value}px`;
  if (/^\d+(?:\.\d+)?(?:px|%|em|rem)$/.test(value)) return value;
  return "100%";
}

function figureMargin(align: string | null): string {
  if (align === "left") return "1em auto 1em 0";
  if (align === "right") return "1em 0 1em auto";
  return "1em auto";
}

interface Placement {
  width: string | null;
  align: string | null;
  caption: string | null;
  captionShown: boolean;
}

function figure(doc: Document, placement: Placement, content: HTMLElement): HTMLElement {
  const out = doc.createElement("figure");
  out.style.width = figureWidth(placement.width);
  out.style.maxWidth = "100%";
  out.style.margin = figureMargin(placement.align);
  out.append(content);
  if (placement.captionShown && placement.caption) {
    const caption = doc.createElement("figcaption");
    caption.textContent = placement.caption;
    caption.style.cssText = "text-align: center; margin-top: 8px; font-size: 14px; color: #666;";
    out.append(caption);
  }
  return out;
}

/**
 * Before sanitising: the editor's width (an inline style) is kept as data,
 * and every embed becomes a placeholder holding only its video id (an embed
 * of anything but YouTube is dropped).
 */
export function markMedia(root: ParentNode): void {
  root.querySelectorAll<HTMLImageElement>("img").forEach((img) => {
    const width = img.style.width || img.getAttribute("width");
    if (width) img.setAttribute("data-width", width);
  });
  root.querySelectorAll<HTMLElement>("div[data-youtube-video]").forEach((div) => {
    const frame = div.querySelector("iframe");
    const id = frame ? youtubeVideoId(frame.getAttribute("src") ?? "") : null;
    if (!frame || !id) {
      div.remove();
      return;
    }
    const placeholder = div.ownerDocument.createElement("div");
    const read = (name: string) => frame.getAttribute(name) ?? div.getAttribute(name);
    placeholder.setAttribute("data-youtube-id", id);
    const width = frame.style.width || read("width");
    if (width) placeholder.setAttribute("data-width", width);
    for (const [from, to] of [["align", "data-align"], ["data-align", "data-align"], ["title", "title"], ["data-caption", "data-caption"]]) {
      const value = read(from);
      if (value !== null) placeholder.setAttribute(to, value);
    }
    div.replaceWith(placeholder);
  });
}

function placementOf(element: Element): Placement {
  return {
    width: element.getAttribute("data-width") ?? element.getAttribute("width"),
    align: element.getAttribute("data-align") ?? element.getAttribute("align"),
    caption: element.getAttribute("title"),
    captionShown: element.getAttribute("data-caption") !== "off",
  };
}

/** After sanitising: images and embed placeholders become figures. */
export function buildFigures(root: ParentNode, doc: Document): void {
  root.querySelectorAll("img").forEach((img) => {
    if (img.closest("figure")) return;
    const image = doc.createElement("img");
    image.setAttribute("src", img.getAttribute("src") ?? "");
    image.setAttribute("alt", img.getAttribute("alt") ?? "");
    image.style.cssText = "width: 100%; height: auto; border-radius: 8px; display: block;";
    img.replaceWith(figure(doc, placementOf(img), image));
  });
  root.querySelectorAll("div[data-youtube-id]").forEach((div) => {
    const id = div.getAttribute("data-youtube-id") ?? "";
    if (!/^[A-Za-z0-9_-]{11}$/.test(id)) {
      div.remove();
      return;
    }
    const box = doc.createElement("div");
    box.style.cssText = "position: relative; padding-top: 56.25%; border-radius: 8px; overflow: hidden;";
    const frame = doc.createElement("iframe");
    frame.setAttribute("src", youtubeEmbedUrl(id));
    frame.setAttribute("allow", FRAME_ALLOW);
    frame.setAttribute("allowfullscreen", "");
    frame.setAttribute("frameborder", "0");
    frame.style.cssText = "position: absolute; inset: 0; width: 100%; height: 100%; border: 0;";
    box.append(frame);
    div.replaceWith(figure(doc, placementOf(div), box));
  });
}
