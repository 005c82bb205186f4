/** Up to two capital letters for the avatar: from the name's words, else the e-mail's first letter. */
export function initials(fullName: string, email: string): string {
  const words = fullName.trim().split(/\s+/).filter(Boolean);
  const letters = words.length > 1 ? [words[0], words[words.length - 1]] : words;
  const fromName = letters.map((w) => [...w][0]).join("");
  return (fromName || [...email.trim()][0] || "?").toUpperCase();
}
