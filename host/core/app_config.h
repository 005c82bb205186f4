#pragma once

#include <string_view>

namespace tindral {

// The application's identity and serving settings, fixed at build time.
inline constexpr std::string_view kProductName = "Tindral";
inline constexpr std::string_view kVersion = "0.1.13";
inline constexpr int kVersionParts[3] = {0, 1, 13};
inline constexpr std::string_view kIdentifier = "com.tindral.desktop";

// The interface's one origin, answered from the embedded assets.
inline constexpr std::string_view kAppScheme = "tindral-app";
inline constexpr std::string_view kAppHost = "app";
inline constexpr std::string_view kAppOrigin = "tindral-app://app/";
inline constexpr std::string_view kStartPage = "tindral-app://app/index.html";

// The scheme of links that open the application.
inline constexpr std::string_view kDeepLinkScheme = "tindral";

// Events the host sends to pages.
inline constexpr std::string_view kDeepLinkEvent = "tindral://deep-link";
inline constexpr std::string_view kWindowFocusEvent = "tindral://window-focus";

inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; "
    "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob: http: https:; "
    "media-src 'self' data: blob: http: https:; font-src 'self' data:; "
    "connect-src 'self' http: https: ws: wss:; "
    "frame-src 'self' https://www.youtube-nocookie.com https://www.youtube.com; "
    "worker-src 'self' blob:";

// True for a URI of the application's own origin (scheme and host match exactly).
bool is_app_origin(std::string_view uri);

}  // namespace tindral
