/*
 * Handles the two ways blobs enter the store: a direct upload of bytes and a copy of a remote
 * image fetched through the injected ImageFetcher. Both paths end in stored, which puts the bytes
 * in the BlobStore and answers with the public URL under public_base_/blob/. Copies first pass a
 * per-user RateLimiter, so a copy request uses up the caller's allowance even when it is later
 * refused.
 */
#include "uploads_api.h"

#include "json_body.h"

namespace tindral {

namespace {

// Rejects names that are empty, longer than 255 bytes, "." or "..", or that contain a byte below
// 0x20, DEL, '/' or '\'. Bytes of 0x80 and above pass, so UTF-8 names such as "My photo é.png" are
// accepted.
bool valid_filename(std::string_view name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || c == '/' || c == '\\') return false;
  }
  return true;
}

}  // namespace

UploadsApi::UploadsApi(BlobStore& blobs, const Clock& clock, std::string public_base,
                       ImageFetcher fetch, size_t copies_per_minute)
    : blobs_(blobs),
      clock_(clock),
      public_base_(std::move(public_base)),
      fetch_(std::move(fetch)),
      copies_(copies_per_minute, 60'000) {}

Reply UploadsApi::stored(std::string_view bytes, const MediaType& type) {
  auto name = blobs_.put(bytes, type);
  // A store failure becomes a 500 carrying the store's own message.
  if (!name) return error_reply({500, name.error()});
  const std::string url = public_base_ + "/blob/" + *name;
  return json_reply({{"url", url}, {"original", url}});
}

Reply UploadsApi::upload(std::string_view filename, std::string_view mimetype,
                         std::string_view bytes) {
  // Checks run name, then type, then emptiness, so a request failing several gets the status of
  // the first.
  if (!valid_filename(filename)) return error_reply({400, "invalid filename"});
  const auto type = find_media_type(mimetype);
  if (!type) return error_reply({415, "mimetype is not an accepted image or audio type"});
  if (bytes.empty()) return error_reply({400, "the upload is empty"});
  return stored(bytes, *type);
}

Reply UploadsApi::copy(const Caller& caller, std::string_view body) {
  // The request is recorded before the body is parsed, so malformed bodies and failed fetches
  // still count against the caller.
  if (!copies_.try_record(caller.userId, clock_.now_ms())) {
    return error_reply({429, "too many image copies; try again in a minute"});
  }
  auto json = parse_json_object(body);
  if (!json) return error_reply(json.error());
  if (auto known = refuse_unknown_fields(*json, {"url"}); !known) return error_reply(known.error());
  if (!json->contains("url") || !(*json)["url"].is_string()) {
    return error_reply({400, "url must be a string"});
  }
  auto image = fetch_((*json)["url"].get<std::string>());
  // A fetch error is passed on with its own status.
  if (!image) return error_reply(image.error());
  return stored(image->bytes, image->type);
}

}  // namespace tindral
