#pragma once

// Owning handles for libcurl objects.

#include <curl/curl.h>

#include <memory>

namespace tindral {

template <auto Release>
struct CallRelease {
  template <class T>
  void operator()(T* handle) const {
    if (handle != nullptr) Release(handle);
  }
};

using CurlEasy = std::unique_ptr<CURL, CallRelease<curl_easy_cleanup>>;
using CurlShare = std::unique_ptr<CURLSH, CallRelease<curl_share_cleanup>>;
using CurlList = std::unique_ptr<curl_slist, CallRelease<curl_slist_free_all>>;
using CurlUrl = std::unique_ptr<CURLU, CallRelease<curl_url_cleanup>>;
using CurlText = std::unique_ptr<char, CallRelease<curl_free>>;

// Appends one line to a list; the list stays owned by `list`. False when memory ran out.
inline bool append(CurlList& list, const char* line) {
  curl_slist* grown = curl_slist_append(list.get(), line);
  if (grown == nullptr) return false;
  (void)list.release();
  list.reset(grown);
  return true;
}

}  // namespace tindral
