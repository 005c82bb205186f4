import { describe, expect, it } from "vitest";
import { safeReturnPath, signedInRouteDecision, signInRouteDecision, startRouteDecision } from "./guards";

const loading = { kind: "loading" };
const show = { kind: "show" };
const to = (path: string) => ({ kind: "redirect", to: path });

describe("route decisions", () => {
  it.each([
    ["not loaded", { isLoaded: false, isSignedIn: false }, loading, loading],
    ["signed out", { isLoaded: true, isSignedIn: false }, to("/login"), to("/login")],
    ["signed in", { isLoaded: true, isSignedIn: true }, show, to("/home")],
  ])("%s: signed-in routes and the start route", (_, status, guarded, start) => {
    expect(signedInRouteDecision(status)).toEqual(guarded);
    expect(startRouteDecision(status)).toEqual(start);
  });

  it.each([
    ["still loading", false, false, "", loading],
    ["signed out", true, false, "", show],
    ["signed in on the web", true, true, "", to("/desktop-auth")],
    ["signed in with an unrelated fragment", true, true, "#top", to("/desktop-auth")],
    ["signed in during a sign-in step", true, true, "#/factor-two", show],
    ["signed in on the desktop (route in the fragment)", true, true, "#/login", show],
  ])("sign-in routes, %s", (_, isLoaded, isSignedIn, hash, decision) => {
    expect(signInRouteDecision({ isLoaded, isSignedIn, hash, returnTo: "/desktop-auth" })).toEqual(decision);
  });
});

describe("safeReturnPath", () => {
  it.each([
    [null, "/home"],
    ["", "/home"],
    ["/desktop-auth", "/desktop-auth"],
    ["/note/a-b1c2d3?x=1", "/note/a-b1c2d3?x=1"],
    ["//evil.example/x", "/home"],
    ["/\\evil.example", "/home"],
    ["https://evil.example/", "/home"],
    ["javascript:alert(1)", "/home"],
    ["desktop-auth", "/home"],
  ])("%s → %s", (raw, path) => {
    expect(safeReturnPath(raw)).toBe(path);
  });
});
