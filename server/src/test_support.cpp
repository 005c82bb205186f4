/*
 * Helpers shared by the tests: a temporary folder removed with its contents, a collector of every
 * row each_note hands out, and the text of a reply body, whether held or streamed.
 */
#include "test_support.h"

#include <stdlib.h>

#include <stdexcept>

#include "crypto_util.h"

namespace tindral::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tindral-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so pattern then holds the path of the created folder.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::vector<NoteRow> all_notes(Store& store, std::string_view user_id) {
  std::vector<NoteRow> rows;
  store.each_note(user_id, [&rows](NoteRow&& row) {
    rows.push_back(std::move(row));
    return true;
  });
  return rows;
}

std::string body_text(const Reply& reply) {
  // A held raw_json string takes precedence over dumping the JSON body.
  if (!reply.stream) return reply.raw_json ? *reply.raw_json : reply.body.dump();
  std::string text;
  reply.stream([&text](std::string_view piece) {
    text += piece;
    return true;
  });
  return text;
}

}  // namespace tindral::testing

namespace {

// libsodium must be initialised before any test draws random bytes.
const bool kSodiumReady = tindral::crypto_init();

}  // namespace
