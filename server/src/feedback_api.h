// POST /api/feedback and the tracking address it answers; GET /api/cms/settings.
#pragma once

#include <string>
#include <string_view>

#include "clock.h"
#include "reply.h"
#include "store.h"

namespace tindral {

class FeedbackApi {
 public:
  FeedbackApi(Store& store, const Clock& clock, std::string public_base);

  // Stores the report; answers `ok`, `identifier` and the tracking `url`.
  Reply submit(const Caller& caller, std::string_view body);
  // The tracking address: the report's identifier, type, time and status, not its content.
  Reply status(std::string_view identifier);

 private:
  Store& store_;
  const Clock& clock_;
  std::string public_base_;
};

// The publishing settings of a user; no blog can be connected yet.
Reply cms_settings();

}  // namespace tindral
