#pragma once

#include <string_view>

namespace tindral {

// The desktop entry that declares the application to the system (text/markdown and .md,
// .markdown, .txt), and the content type it asks to be the default for.
inline constexpr std::string_view kDesktopEntryId = "com.tindral.desktop.desktop";
inline constexpr std::string_view kMarkdownContentType = "text/markdown";

// Whether the system's answer names this application: equal lengths and equal characters once
// ASCII letters are lower-cased.
bool is_own_desktop_id(std::string_view id);

}  // namespace tindral
