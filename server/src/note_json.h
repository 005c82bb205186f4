// The JSON form of note rows, and the checks on note writes sent by clients.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "note.h"
#include "result.h"
#include "store.h"

namespace tindral {

nlohmann::json note_to_json(NoteRow row);

// Ids clients choose: 1 to 128 characters from letters, digits, ".", "_" and "-".
bool is_valid_note_id(std::string_view id);

struct NoteWrite {
  std::optional<std::string> id;  // the body's `id`, when it names one
  NotePatch patch;
  // The body's `baseUpdatedAt`, when it names one: the write is conditional on it.
  std::optional<WriteBase> base;
};

// Checks a create or update body: an object of known note fields with the right types.
// `updatedAt` is accepted and ignored (the service stamps every write), and so is
// `conflictServer`, which is a device's own conflict state and is never kept. `baseUpdatedAt`
// (a stamp, or null for "no row yet") makes the write conditional.
ApiResult<NoteWrite> parse_note_write(const nlohmann::json& body);

}  // namespace tindral
