import { describe, expect, it } from "vitest";
import { importPostSchema } from "./postSchema";

const valid = {
  collection: "books",
  slug: "the-hobbit-2",
  title: "The Hobbit",
  markdownContent: "",
  metadata: { author: "Tolkien", rating: 5 },
};

function messages(post: unknown): string[] {
  const result = importPostSchema.safeParse(post);
  return result.success ? [] : result.error.issues.map((issue) => issue.message);
}

describe("importPostSchema", () => {
  it("accepts a post with an empty body and optional fields", () => {
    expect(importPostSchema.parse({ ...valid, seoTitle: "Hobbit" })).toEqual({ ...valid, seoTitle: "Hobbit" });
    expect(messages({ ...valid, metadata: undefined })).toEqual([]);
  });

  it.each([
    ["an empty collection", { collection: "" }, "collection cannot be empty"],
    ["an empty slug", { slug: "" }, "slug cannot be empty"],
    ["a capital in the slug", { slug: "The-hobbit" }, "slug must contain only lowercase letters, numbers, and hyphens"],
    ["a space in the slug", { slug: "the hobbit" }, "slug must contain only lowercase letters, numbers, and hyphens"],
    ["an empty title", { title: "" }, "title cannot be empty"],
    ["metadata as an array", { metadata: [] }, "metadata must be a JSON object"],
    ["metadata as null", { metadata: null }, "metadata must be a JSON object"],
    ["metadata as text", { metadata: "{}" }, "metadata must be a JSON object"],
  ])("rejects %s", (_name, change, message) => {
    expect(messages({ ...valid, ...change })).toEqual([message]);
  });

  it.each([
    ["a missing body", { markdownContent: undefined }],
    ["a numeric SEO title", { seoTitle: 3 }],
  ])("rejects %s with the standard message", (_name, change) => {
    expect(messages({ ...valid, ...change })).toEqual([expect.stringMatching(/^Invalid input: expected string/)]);
  });
});
