/*
 * Compares a desktop entry id with kDesktopEntryId, folding only ASCII A-Z, so multibyte UTF-8
 * bytes must match exactly.
 */
#include "core/md_handler.h"

#include <algorithm>

namespace tindral {
namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool is_own_desktop_id(std::string_view id) {
  return std::ranges::equal(id, kDesktopEntryId,
                            [](char a, char b) { return ascii_lower(a) == ascii_lower(b); });
}

}  // namespace tindral
