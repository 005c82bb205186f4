#pragma once

#include <string_view>

#include "core/shell.h"

namespace tindral {

// The application's own menu items (identifier, label); every other item is a standard one.
inline constexpr std::string_view kMenuCheckForUpdates = "menu.check_for_updates";
inline constexpr std::string_view kMenuCheckForUpdatesLabel = "Check for Updates…";
inline constexpr std::string_view kMenuOpenNotesFolder = "menu.open_notes_folder";
inline constexpr std::string_view kMenuOpenNotesFolderLabel = "Open Notes Folder";

inline constexpr std::string_view kCheckForUpdatesEvent = "tindral://menu-check-for-updates";
inline constexpr std::string_view kOpenNotesFolderEvent = "tindral://menu-open-notes-folder";

// A menu item was chosen: the application's own items become events to every window, with no
// payload; any other identifier is left to the platform.
void handle_menu_item(std::string_view id, Shell& shell);

}  // namespace tindral
