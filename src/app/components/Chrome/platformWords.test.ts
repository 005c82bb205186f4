import { describe, expect, it } from "vitest";
import { platformWords } from "./platformWords";

describe("platformWords", () => {
  it.each([
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15", { mac: true, fileManager: "Finder", thisComputer: "your Mac" }],
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64)", { mac: false, fileManager: "File Explorer", thisComputer: "this computer" }],
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)", { mac: false, fileManager: "your file manager", thisComputer: "this computer" }],
    ["", { mac: false, fileManager: "your file manager", thisComputer: "this computer" }],
  ])("%s", (userAgent, words) => expect(platformWords(userAgent)).toEqual(words));
});
