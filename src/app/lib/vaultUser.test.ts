// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from "vitest";
import { clearVaultUserId, getVaultUserId, setVaultUserId } from "./vaultUser";

beforeEach(() => localStorage.clear());

describe("remembered vault user", () => {
  it("answers the device scope until a real user id is stored", () => {
    expect(getVaultUserId()).toBe("device");
    setVaultUserId("user_1");
    expect(getVaultUserId()).toBe("user_1");
    expect(localStorage.getItem("tdl:vault-user-id")).toBe("user_1");
  });

  it.each(["", "   ", "anon"])("setting %j keeps the last signed-in id", (id) => {
    setVaultUserId("user_1");
    setVaultUserId(id);
    expect(getVaultUserId()).toBe("user_1");
  });

  it.each([
    ["surrounding blanks are trimmed", " user_2 \n", "user_2"],
    ["a blank entry reads as the device", "  ", "device"],
  ])("%s", (_name, stored, expected) => {
    localStorage.setItem("tdl:vault-user-id", stored);
    expect(getVaultUserId()).toBe(expected);
  });

  it("clearing falls back to the device scope", () => {
    setVaultUserId("user_1");
    clearVaultUserId();
    expect(getVaultUserId()).toBe("device");
  });
});
