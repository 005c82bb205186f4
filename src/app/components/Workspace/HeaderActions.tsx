// The list's header actions: theme and import buttons (wide windows) and the account button.

import { createElement } from "react";
import * as DropdownMenu from "@radix-ui/react-dropdown-menu";
import { AccountButton, type AccountPage, type AccountMenuAction } from "../Auth/AccountButton";

const placeholderPage = (label: string, url: string): AccountPage => ({
  label,
  url,
  load: () =>
    import("../Auth/AccountPagePlaceholder").then((m) => ({ default: () => createElement(m.default, { title: label }) })),
});

/** The account window's extra pages; the ones still to come show a placeholder. */
const ACCOUNT_PAGES: AccountPage[] = [
  placeholderPage("Categories", "categories"),
  {
    label: "Sound",
    url: "sound",
    load: () => import("../Sound/SoundSettings").then((m) => ({ default: m.SoundSettings })),
  },
  placeholderPage("Headless CMS", "cms"),
  {
    label: "About",
    url: "about",
    load: () => import("../Desktop/AboutSettings").then((m) => ({ default: m.AboutSettings })),
  },
];

export interface HeaderActionsProps {
  theme: "light" | "dark";
  narrow: boolean;
  onToggleTheme(): void;
  onImportJson(): void;
  onImportUrl(): void;
  onImportAiPlans(): void;
}

export function HeaderActions({ theme, narrow, onToggleTheme, onImportJson, onImportUrl, onImportAiPlans }: HeaderActionsProps) {
  const themeLabel = theme === "dark" ? "Light mode" : "Dark mode";
  const menuActions: AccountMenuAction[] = narrow
    ? [
        { label: themeLabel, onClick: onToggleTheme },
        { label: "Import from JSON", onClick: onImportJson },
        { label: "Import from URL", onClick: onImportUrl },
        { label: "Import AI plans", onClick: onImportAiPlans },
      ]
    : [];
  return (
    <>
      {!narrow && (
        <>
          <button
            type="button"
            className="tdl-header-button"
            aria-label={theme === "dark" ? "Switch to light mode" : "Switch to dark mode"}
            title={themeLabel}
            onClick={onToggleTheme}
          >
            <i className={theme === "dark" ? "ri-sun-line" : "ri-moon-line"} aria-hidden="true" />
          </button>
          <DropdownMenu.Root>
            <DropdownMenu.Trigger asChild>
              <button type="button" className="tdl-header-button" aria-label="Import Options" title="Import">
                <i className="ri-download-2-line" aria-hidden="true" />
              </button>
            </DropdownMenu.Trigger>
            <DropdownMenu.Portal>
              <DropdownMenu.Content className="tdl-import-menu" align="end" sideOffset={8}>
                <DropdownMenu.Item className="tdl-import-item" onSelect={onImportJson}>
                  Import from JSON
                </DropdownMenu.Item>
                <DropdownMenu.Item className="tdl-import-item" onSelect={onImportUrl}>
                  Import from URL
                </DropdownMenu.Item>
                <DropdownMenu.Item className="tdl-import-item" onSelect={onImportAiPlans}>
                  Import AI plans
                </DropdownMenu.Item>
              </DropdownMenu.Content>
            </DropdownMenu.Portal>
          </DropdownMenu.Root>
        </>
      )}
      <AccountButton pages={ACCOUNT_PAGES} menuActions={menuActions} />
    </>
  );
}
