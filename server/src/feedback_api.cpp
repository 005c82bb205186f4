/*
 * Checks feedback bodies, stores each with a random identifier and a timestamp, and reports stored
 * entries back. submit parses the body, validates the type, description, screenshot address and
 * context, then stores the whole body as JSON text. status looks an entry up by identifier, and
 * cms_settings answers fixed values.
 */
#include "feedback_api.h"

#include <algorithm>
#include <cctype>

#include "crypto_util.h"
#include "json_body.h"

namespace tindral {

using nlohmann::json;

namespace {

constexpr size_t kMaxDescription = 2000;
constexpr size_t kMaxContext = 16 * 1024;

// An empty string counts as blank, since all_of over no characters is true.
bool blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return std::isspace(c) != 0; });
}

// Counts characters, not bytes, as the form does.
size_t utf8_length(const std::string& text) {
  // Counts bytes that are not UTF-8 continuation bytes (10xxxxxx), so "é", two bytes, counts as
  // one.
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](unsigned char c) { return (c & 0xc0) != 0x80; }));
}

ApiResult<bool> check_feedback(const json& body) {
  if (auto known = refuse_unknown_fields(body, {"type", "description", "screenshotUrl", "context"});
      !known) {
    return known;
  }
  // A missing member becomes JSON null, which fails is_string.
  const auto& type = body.contains("type") ? body["type"] : json();
  if (!type.is_string() || (type != "feature" && type != "bug" && type != "general")) {
    return api_error(400, "type must be \"feature\", \"bug\" or \"general\"");
  }
  const auto& description = body.contains("description") ? body["description"] : json();
  if (!description.is_string() || blank(description.get<std::string>())) {
    return api_error(400, "description must be a non-empty string");
  }
  if (utf8_length(description.get<std::string>()) > kMaxDescription) {
    return api_error(400, "description must have at most 2000 characters");
  }
  if (body.contains("screenshotUrl")) {
    const auto& url = body["screenshotUrl"];
    // At most 4096 bytes; rfind(prefix, 0) == 0 tests for the prefix, and the test is
    // case-sensitive.
    if (!url.is_string() || url.get<std::string>().size() > 4096 ||
        !(url.get<std::string>().rfind("http://", 0) == 0 ||
          url.get<std::string>().rfind("https://", 0) == 0)) {
      return api_error(400, "screenshotUrl must be an http or https address");
    }
  }
  if (body.contains("context") &&
      (!body["context"].is_object() || body["context"].dump().size() > kMaxContext)) {
    return api_error(400, "context must be an object of at most 16 KiB");
  }
  return true;
}

}  // namespace

FeedbackApi::FeedbackApi(Store& store, const Clock& clock, std::string public_base)
    : store_(store), clock_(clock), public_base_(std::move(public_base)) {}

Reply FeedbackApi::submit(const Caller& caller, std::string_view body) {
  auto json_body = parse_json_object(body);
  if (!json_body) return error_reply(json_body.error());
  if (auto valid = check_feedback(*json_body); !valid) return error_reply(valid.error());
  // Ten base-36 characters, upper-cased, give identifiers such as "FB-" plus ten letters and
  // digits, 13 characters in all.
  std::string identifier = "FB-" + random_base36(10);
  std::transform(identifier.begin(), identifier.end(), identifier.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // The full validated body is stored, not just the fields read above.
  store_.add_feedback({identifier, caller.userId, (*json_body)["type"].get<std::string>(),
                       json_body->dump(), format_iso_ms(clock_.now_ms())});
  return json_reply({{"ok", true},
                     {"identifier", identifier},
                     {"url", public_base_ + "/api/feedback/" + identifier}});
}

Reply FeedbackApi::status(std::string_view identifier) {
  // Identifiers longer than 32 characters skip the lookup and get the same 404 as unknown ones.
  const auto entry = identifier.size() <= 32 ? store_.find_feedback(identifier) : std::nullopt;
  if (!entry) return error_reply({404, "no such feedback"});
  return json_reply({{"identifier", entry->identifier},
                     {"type", entry->type},
                     {"createdAt", entry->createdAt},
                     {"status", "received"}});
}

// Answers the same values on every call and reads no stored state.
Reply cms_settings() {
  return json_reply({{"apiKey", ""},
                     {"webhookUrl", nullptr},
                     {"blogConnected", false},
                     {"firecrawlApiKey", nullptr}});
}

}  // namespace tindral
