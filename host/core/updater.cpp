/*
 * Checks a JSON update feed over HTTP with libcurl and installs a signature-checked package over
 * the running program. read_update_feed compares the feed's version with the built-in one through
 * is_newer_version and takes url and signature either from the top level or from this platform's
 * entry. Both dispatcher commands do their network work on a GIO worker thread through
 * run_in_thread and reply on the main context. Install reads the feed again, downloads the package
 * while posting Started, Progress and Finished events through post_event, then hands it to
 * install_package, which verifies before writing.
 */
#include "core/updater.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "core/app_config.h"

namespace tindral {
namespace {

// Entry looked up under the feed's `platforms` object.
constexpr const char* kPlatformKey = "linux-x86_64";

struct CurlFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// Drops one leading v and splits on dots; strtol reads each part, so text after the digits is
// dropped and a part with no digits reads as 0, e.g. "v1.2rc.3" gives {1, 2, 3}, and an empty
// string gives no parts.
std::vector<long> version_parts(std::string_view v) {
  if (v.starts_with('v')) v.remove_prefix(1);
  std::vector<long> parts;
  std::istringstream in{std::string(v)};
  std::string part;
  while (std::getline(in, part, '.')) parts.push_back(std::strtol(part.c_str(), nullptr, 10));
  return parts;
}

// An absent field and a non-string field both read as nothing.
std::optional<std::string> optional_string(const Json& j, const char* name) {
  const auto it = j.find(name);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

using ProgressFn = std::function<void(std::size_t chunk, std::optional<std::uint64_t> total)>;

struct Download {
  std::string body;
  ProgressFn progress;
  bool started = false;
  CURL* curl = nullptr;
};

// libcurl write callback: appends each chunk and reports its size with the announced total, or
// none when the length is unknown (-1) or zero. Returning the full byte count tells libcurl the
// chunk was taken; any other count aborts the transfer.
size_t on_data(char* data, size_t size, size_t count, void* user) {
  auto* d = static_cast<Download*>(user);
  d->body.append(data, size * count);
  if (d->progress) {
    curl_off_t length = -1;
    curl_easy_getinfo(d->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    d->progress(size * count, length > 0 ? std::optional<std::uint64_t>(length) : std::nullopt);
  }
  return size * count;
}

// A GET of `url`; the body, or the failure's text.
Result<std::string> http_get(const std::string& url, ProgressFn progress = {}) {
  // CurlFree releases the handle on every return path.
  std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  if (!curl) return Error{"cannot start an HTTP request"};
  Download d{{}, std::move(progress), false, curl.get()};
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  // Redirects are followed only over http and https; FAILONERROR makes an HTTP status of 400 or
  // above a failure, so an error page is never returned as a body.
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &on_data);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &d);
  const std::string agent = "Tindral/" + std::string(kVersion);
  curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, agent.c_str());
  if (const CURLcode code = curl_easy_perform(curl.get()); code != CURLE_OK) {
    // The error text is libcurl's description followed by the URL.
    return Error{std::string(curl_easy_strerror(code)) + ": " + url};
  }
  return std::move(d.body);
}

// Runs `work` on a worker thread and `done` with its result on the main context.
template <class T>
void run_in_thread(std::function<T()> work, std::function<void(T)> done) {
  // Job carries the work, the callback and the result between the threads; the task owns it and
  // deletes it through the task-data destroy function.
  struct Job {
    std::function<T()> work;
    std::function<void(T)> done;
    std::optional<T> result;
  };
  GTask* task = g_task_new(
      nullptr, nullptr,
      [](GObject*, GAsyncResult* res, gpointer) {
        // Runs in the main context that was the thread default when the task was created, after
        // the worker has set `result`.
        auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(res)));
        job->done(std::move(*job->result));
      },
      nullptr);
  g_task_set_task_data(task, new Job{std::move(work), std::move(done), std::nullopt},
                       [](gpointer data) { delete static_cast<Job*>(data); });
  // The worker only stores the result; GIO then schedules the completion callback back in the
  // creating context.
  g_task_run_in_thread(task, [](GTask*, gpointer, gpointer data, GCancellable*) {
    auto* job = static_cast<Job*>(data);
    job->result.emplace(job->work());
  });
  // Dropping the local reference here is fine because the task keeps its own reference while it
  // runs in the thread.
  g_object_unref(task);
}

// Sends a progress event from a worker thread through the main context.
void post_event(Shell& shell, Json payload) {
  // Post carries the shell pointer and payload to the main context; the destroy function frees it
  // after the one-shot callback returns G_SOURCE_REMOVE.
  struct Post {
    Shell* shell;
    Json payload;
  };
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* post = static_cast<Post*>(data);
        post->shell->emit(std::string(kUpdateProgressEvent), post->payload, std::nullopt);
        return G_SOURCE_REMOVE;
      },
      new Post{&shell, std::move(payload)}, [](gpointer data) { delete static_cast<Post*>(data); });
}

// No update answers null; otherwise notes become `body`, and body and date are null when the feed
// lacked them.
Json to_json(const std::optional<FeedUpdate>& update) {
  if (!update) return Json(nullptr);
  return {{"version", update->version},
          {"body", update->notes ? Json(*update->notes) : Json(nullptr)},
          {"date", update->date ? Json(*update->date) : Json(nullptr)}};
}

// Fetches the feed at feed_url and reads it against the built-in version.
Result<std::optional<FeedUpdate>> check(const UpdaterSettings& settings) {
  auto body = http_get(settings.feed_url);
  if (!body) return Error{body.error()};
  return read_update_feed(body.value(), kVersion);
}

}  // namespace

// The shorter list is padded with zeros so "0.1" and "0.1.0" compare equal; vector's lexicographic
// > then decides, e.g. {0,10,0} > {0,9,9}.
bool is_newer_version(std::string_view a, std::string_view b) {
  auto pa = version_parts(a);
  auto pb = version_parts(b);
  const auto n = std::max(pa.size(), pb.size());
  pa.resize(n, 0);
  pb.resize(n, 0);
  return pa > pb;
}

Result<std::optional<FeedUpdate>> read_update_feed(std::string_view body,
                                                   std::string_view current) {
  // Parses without exceptions: a body that is not JSON comes back as a discarded value.
  const Json feed = Json::parse(body, nullptr, false);
  if (feed.is_discarded() || !feed.is_object()) {
    return Error{"error decoding response body: expected value (the update feed is not JSON)"};
  }
  const auto version = optional_string(feed, "version");
  if (!version) return Error{"the update feed has no version"};
  // Not newer: success with no update, checked before any url or signature is required.
  if (!is_newer_version(*version, current)) return std::optional<FeedUpdate>{};
  const Json* source = &feed;
  // When a platforms object exists, url and signature must come from this platform's entry and the
  // top-level ones are ignored; version, notes and date always come from the top level.
  if (const auto it = feed.find("platforms"); it != feed.end() && it->is_object()) {
    const auto platform = it->find(kPlatformKey);
    if (platform == it->end() || !platform->is_object()) {
      return Error{std::string("the update feed has no build for ") + kPlatformKey};
    }
    source = &*platform;
  }
  const auto url = optional_string(*source, "url");
  const auto signature = optional_string(*source, "signature");
  if (!url || !signature) return Error{"the update feed has no package url or signature"};
  return std::optional<FeedUpdate>(FeedUpdate{*version, optional_string(feed, "notes"),
                                              optional_string(feed, "pub_date"), *url, *signature});
}

Status install_package(std::string_view package, std::string_view signature, const MinisignKey& key,
                       const std::filesystem::path& target) {
  // Verification comes first, so a refused package never creates a file.
  if (Status verified = verify_minisign(package, signature, key); !verified) {
    return Error{"update package refused: " + verified.error()};
  }
  // The temporary name is a hidden sibling of the target, e.g. dir/app becomes dir/.app.XXXXXX, so
  // the final rename stays within one directory.
  std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX"));
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return Error{"cannot write beside " + target.string() + ": " + std::strerror(errno)};
  auto fail = [&](const char* what) {
    // errno is saved before close and unlink can change it.
    const std::string reason = std::strerror(errno);
    ::close(fd);
    ::unlink(temp.c_str());
    return Error{std::string(what) + " " + target.string() + ": " + reason};
  };
  std::size_t written = 0;
  while (written < package.size()) {
    const ssize_t n = ::write(fd, package.data() + written, package.size() - written);
    // Interrupted writes are retried; short writes continue from `written`.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("cannot write the update for");
    written += static_cast<std::size_t>(n);
  }
  // Permissions and a flush come before the rename, so the target name is only ever moved onto a
  // complete, executable file.
  if (::fchmod(fd, 0755) != 0 || ::fsync(fd) != 0) return fail("cannot finish the update for");
  if (::close(fd) != 0) {
    ::unlink(temp.c_str());
    return Error{"cannot finish the update for " + target.string()};
  }
  // rename replaces the target in one step; on failure the temporary file is removed and the
  // target stays as it was.
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    ::unlink(temp.c_str());
    return Error{"cannot replace " + target.string() + ": " + reason};
  }
  return ok_status();
}

// A non-empty environment value overrides the build setting; an empty one counts as unset.
UpdaterSettings updater_settings(const EnvLookup& env) {
  const auto feed = env("TINDRAL_UPDATE_FEED");
  const auto key = env("TINDRAL_UPDATE_PUBKEY");
  std::error_code ec;
  // The target is where /proc/self/exe points; on error it is left as an empty path.
  auto target = std::filesystem::read_symlink("/proc/self/exe", ec);
  return UpdaterSettings{feed && !feed->empty() ? *feed : std::string(TINDRAL_UPDATE_FEED),
                         key && !key->empty() ? *key : std::string(TINDRAL_UPDATE_PUBKEY),
                         std::move(target)};
}

void register_updater_service(Dispatcher& dispatcher, Shell& shell, UpdaterSettings settings) {
  // Both handlers share the settings read-only through one shared pointer, which keeps them alive
  // for worker jobs still running.
  auto shared = std::make_shared<const UpdaterSettings>(std::move(settings));
  dispatcher.add("updater.check", [shared](const Call&, Reply reply) {
    run_in_thread<Result<Json>>(
        [shared]() -> Result<Json> {
          auto found = check(*shared);
          if (!found) return Error{found.error()};
          return to_json(found.value());
        },
        [reply](Result<Json> answer) { reply(std::move(answer)); });
  });
  dispatcher.add("updater.install", [shared, &shell](const Call&, Reply reply) {
    run_in_thread<Result<Json>>(
        [shared, &shell]() -> Result<Json> {
          // The key is parsed before any network work, so a bad key fails without a download.
          auto key = parse_minisign_key(shared->public_key);
          if (!key) return Error{key.error()};
          // The feed is read again instead of reusing an earlier check, so install does not depend
          // on updater.check having run.
          auto found = check(*shared);
          if (!found) return Error{found.error()};
          if (!found.value()) return Error{"no update is available"};
          const FeedUpdate& update = *found.value();
          // `started` is only touched inside the progress callback on this worker thread, so
          // Started goes out once, before the first Progress.
          bool started = false;
          auto package =
              http_get(update.url, [&](std::size_t chunk, std::optional<std::uint64_t> total) {
                if (!started) {
                  started = true;
                  post_event(shell, {{"event", "Started"},
                                     {"contentLength", total ? Json(*total) : Json(nullptr)}});
                }
                post_event(shell, {{"event", "Progress"}, {"chunkLength", chunk}});
              });
          if (!package) return Error{package.error()};
          // Finished follows the download and comes before verification, so it does not mean the
          // install succeeded.
          post_event(shell, {{"event", "Finished"}});
          if (Status installed =
                  install_package(package.value(), update.signature, key.value(), shared->target);
              !installed) {
            return Error{installed.error()};
          }
          return Json(nullptr);
        },
        [reply](Result<Json> answer) { reply(std::move(answer)); });
  });
}

}  // namespace tindral
