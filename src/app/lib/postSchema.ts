// The shape a post file must have to be imported.

import { z } from "zod";

export const importPostSchema = z.object({
  collection: z.string().min(1, "collection cannot be empty"),
  slug: z
    .string()
    .min(1, "slug cannot be empty")
    .regex(/^[a-z0-9-]*$/, "slug must contain only lowercase letters, numbers, and hyphens"),
  title: z.string().min(1, "title cannot be empty"),
  markdownContent: z.string(),
  seoTitle: z.string().optional(),
  seoDescription: z.string().optional(),
  thumbnailUrl: z.string().optional(),
  htmlContent: z.string().optional(),
  metadata: z.record(z.string(), z.unknown(), { error: "metadata must be a JSON object" }).optional(),
});

export type ImportPost = z.infer<typeof importPostSchema>;
