import { useEffect, useState } from "react";

export interface CmsSettings {
  blogConnected: boolean;
  frontendUrl: string;
}

/** The publishing connection of the account, read once the user is known. */
export function useCmsSettings(isLoaded: boolean, userId: string | null, getToken: () => Promise<string | null>): CmsSettings {
  const [settings, setSettings] = useState<CmsSettings>({ blogConnected: false, frontendUrl: "" });
  useEffect(() => {
    if (!isLoaded || !userId) return;
    let live = true;
    (async () => {
      try {
        const token = await getToken();
        const res = await fetch("/api/cms/settings", { headers: token ? { Authorization: `Bearer ${token}` } : {} });
        if (!(res.headers.get("Content-Type") ?? "").includes("application/json")) return;
        const answer = (await res.json()) as { blogConnected?: unknown; webhookUrl?: unknown };
        if (!live) return;
        setSettings((s) => ({
          blogConnected: answer.blogConnected === true || s.blogConnected,
          frontendUrl: typeof answer.webhookUrl === "string" && answer.webhookUrl ? answer.webhookUrl : s.frontendUrl,
        }));
      } catch (err) {
        console.error("Failed to fetch CMS settings:", err);
      }
    })();
    return () => {
      live = false;
    };
  }, [isLoaded, userId, getToken]);
  return settings;
}
