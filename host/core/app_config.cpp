/*
 * Checks whether a URI starts with the application's origin, trailing slash included.
 */
#include "core/app_config.h"

namespace tindral {

bool is_app_origin(std::string_view uri) { return uri.starts_with(kAppOrigin); }

}  // namespace tindral
