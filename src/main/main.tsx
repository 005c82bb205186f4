// Entry of both windows: decide the role, install the network wrappers, load
// the faces and render the role's root.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { API_ORIGIN, AUTH_HOST, IS_DESKTOP } from "../config";
import { installDesktopApiProxy } from "../desktop/apiProxy";
import { installClerkAuthProxy } from "../desktop/clerkProxy";
import { DesktopDragRegion } from "../desktop/DesktopDragRegion";
import { installWindowDragRegions } from "../desktop/dragRegion";
import { currentWindowLabel } from "../desktop/shell";
import { installSoundPriming } from "../app/lib/sound/soundEngine";
import { decideWindowRole } from "./windowRole";
import "./fonts";
import "../styles/base.css";
import App from "../app/App";
import CaptureApp from "../app/CaptureApp";

const role = decideWindowRole(IS_DESKTOP, currentWindowLabel);

if (role === "capture") {
  // Undo the white of the pre-paint step so the panel's own background shows.
  document.documentElement.style.backgroundColor = "transparent";
  document.body.style.backgroundColor = "transparent";
}

if (IS_DESKTOP) {
  // The API wrapper goes on last so it runs first and hands on to the auth wrapper.
  installClerkAuthProxy(AUTH_HOST);
  installDesktopApiProxy(API_ORIGIN);
}

if (IS_DESKTOP && role === "main") installWindowDragRegions();

installSoundPriming();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    {role === "capture" ? (
      <CaptureApp />
    ) : (
      <>
        {IS_DESKTOP && <DesktopDragRegion />}
        <App />
      </>
    )}
  </StrictMode>,
);
