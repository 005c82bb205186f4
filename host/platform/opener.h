#pragma once

#include <functional>
#include <string>

#include "core/result.h"

namespace tindral {

// Hands a URI to the system's default application; `done` runs once the system accepted it.
void launch_default_for_uri(const std::string& uri, std::function<void(Status)> done);

// Opens a local file or folder with its default application.
void launch_default_for_path(const std::string& path, std::function<void(Status)> done);

// Shows the item in the file manager (org.freedesktop.FileManager1), or opens its folder when
// no file manager answers.
void reveal_in_file_manager(const std::string& path, std::function<void(Status)> done);

}  // namespace tindral
