import { expect, it } from "vitest";
import { userLocale } from "./userLocale";

it.each([
  ["en-GB", "en-GB"],
  ["de", "de"],
  ["c", undefined],
  ["", undefined],
])("the language %j is the locale %j", (language, locale) => {
  expect(userLocale(language)).toBe(locale);
});
