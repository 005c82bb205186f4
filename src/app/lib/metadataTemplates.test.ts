import { expect, it } from "vitest";
import { metadataTemplates } from "./metadataTemplates";

it("offers every collection's fields in order, with empty defaults", () => {
  expect(Object.keys(metadataTemplates)).toEqual(["blog", "books", "films", "archive", "photos", "ideas", "work"]);
  expect(metadataTemplates.blog).toEqual({});
  expect(JSON.stringify(metadataTemplates.books)).toBe(
    '{"author":"","status":"finished","rating":0,"finishedAt":"","spineColor":"#222222","textColor":"#ffffff",' +
      '"cover":"","review":"","favoriteQuote":"","whyItMatters":""}',
  );
  expect(metadataTemplates.work.testimonial).toEqual({});
  expect(Object.keys(metadataTemplates.ideas).at(-1)).toBe("photos");
});
