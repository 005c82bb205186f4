// Build settings of the interface. Vite replaces the import.meta.env values at
// build time; the defaults match the local notes service started by ./run.

/** True in the desktop build, false in the web build. */
export const IS_DESKTOP: boolean = import.meta.env.VITE_IS_DESKTOP === "true";

/** Scheme and host of the notes service; relative "/api/" calls go there. */
export const API_ORIGIN: string = import.meta.env.VITE_API_ORIGIN ?? "http://127.0.0.1:8787";

/** Host name of the sign-in front end; requests to it go through the host's cookie proxy. */
export const AUTH_HOST: string = import.meta.env.VITE_AUTH_HOST ?? "auth.localhost";

/**
 * Address of the sign-in front end's API as the desktop build reaches it (through the
 * host's cookie proxy). The web build is served by the notes service and calls the same
 * endpoints on its own origin instead, so its session cookie stays first-party.
 */
export const AUTH_FRONTEND_URL: string = import.meta.env.VITE_AUTH_FRONTEND_URL ?? "http://auth.localhost:8787";

/** Public key naming the sign-in instance. */
export const AUTH_PUBLISHABLE_KEY: string = import.meta.env.VITE_AUTH_PUBLISHABLE_KEY ?? "pk_local_tindral";

/** Host (and path prefix) under which uploaded files are public, without the trailing "/". */
export const BLOB_PUBLIC_HOST: string = import.meta.env.VITE_BLOB_PUBLIC_HOST ?? "127.0.0.1:8787/blob";

/** The update feed the host reads; named in the deployment hint when it answers HTML. */
export const UPDATE_FEED_URL: string = import.meta.env.VITE_UPDATE_FEED_URL ?? `${API_ORIGIN}/updates/latest.json`;
