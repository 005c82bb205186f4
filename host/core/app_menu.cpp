/*
 * Turns the two application menu identifiers into broadcast events with null payloads; other
 * identifiers emit nothing.
 */
#include "core/app_menu.h"

#include <string>

namespace tindral {

void handle_menu_item(std::string_view id, Shell& shell) {
  if (id == kMenuCheckForUpdates) {
    shell.emit(std::string(kCheckForUpdatesEvent), Json(nullptr), std::nullopt);
  } else if (id == kMenuOpenNotesFolder) {
    shell.emit(std::string(kOpenNotesFolderEvent), Json(nullptr), std::nullopt);
  }
}

}  // namespace tindral
