/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_IS_DESKTOP?: string;
  readonly VITE_API_ORIGIN?: string;
  readonly VITE_AUTH_HOST?: string;
  readonly VITE_AUTH_PUBLISHABLE_KEY?: string;
  readonly VITE_BLOB_PUBLIC_HOST?: string;
  readonly VITE_UPDATE_FEED_URL?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
