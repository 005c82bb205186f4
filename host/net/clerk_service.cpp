/*
 * Serves the `clerk_fetch` command: arguments are checked into a ProxyRequest, which a GTask runs
 * on a worker thread through the shared ClerkProxy, and the JSON answer reaches the caller's Reply
 * from the finish callback on the main context. A Job carries the proxy, request, reply and answer
 * across that hop; the task owns it and its data destructor frees it when the task is finalized.
 * clerk_settings builds the proxy's settings from the host paths and the environment.
 */
#include "net/clerk_service.h"

#include <gio/gio.h>

#include <memory>
#include <utility>

#include "core/app_config.h"

#ifndef TINDRAL_AUTH_ORIGIN
#define TINDRAL_AUTH_ORIGIN "http://auth.localhost:8787"
#endif

namespace tindral {
namespace {

Result<HeaderList> header_list_arg(const Json& args) {
  const auto it = args.find("headers");
  if (it == args.end() || it->is_null()) return HeaderList{};
  if (!it->is_array()) return Error{"invalid argument: headers"};
  HeaderList headers;
  for (const auto& pair : *it) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
      return Error{"invalid argument: headers"};
    }
    headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
  }
  return headers;
}

// Arguments are checked in the order method, url, headers, body, so the first missing or bad one
// is the one reported; a null body counts as no body.
Result<ProxyRequest> request_args(const Json& args) {
  auto method = string_arg(args, "method");
  if (!method) return Error{method.error()};
  auto url = string_arg(args, "url");
  if (!url) return Error{url.error()};
  auto headers = header_list_arg(args);
  if (!headers) return Error{headers.error()};
  std::optional<std::string> body;
  if (const auto it = args.find("body"); it != args.end() && !it->is_null()) {
    if (!it->is_string()) return Error{"invalid argument: body"};
    body = it->get<std::string>();
  }
  return ProxyRequest{std::move(method).value(), std::move(url).value(), std::move(headers).value(),
                      std::move(body)};
}

// Headers become [name, value] pairs in the response's order, so repeated names stay as separate
// entries.
Json to_json(const ProxyResponse& response) {
  Json headers = Json::array();
  for (const auto& [name, value] : response.headers) headers.push_back({name, value});
  return {{"status", response.status}, {"headers", headers}, {"body", response.body}};
}

// One call in flight: made on the main thread, run on a worker, answered back on the main
// context by GTask.
struct Job {
  std::shared_ptr<ClerkProxy> proxy;
  ProxyRequest request;
  Reply reply;
  // Starts as an error; run_job overwrites it on the worker before finish_job reads it on the main
  // context.
  Result<Json> answer = Error{"no answer"};
};

void run_job(GTask*, gpointer, gpointer data, GCancellable*) {
  auto* job = static_cast<Job*>(data);
  auto response = job->proxy->fetch(job->request);
  // fetch runs on the worker thread; its error text is passed on unchanged as the answer's error.
  job->answer = response ? Result<Json>(to_json(response.value())) : Error{response.error()};
}

void finish_job(GObject*, GAsyncResult* result, gpointer) {
  auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
  job->reply(std::move(job->answer));
}

void start_job(std::unique_ptr<Job> job) {
  // The task's callback runs on the main context, which is the default one here.
  GTask* task = g_task_new(nullptr, nullptr, &finish_job, nullptr);
  // The task takes ownership of the Job, which is deleted by this destructor when the task is
  // finalized, after finish_job has replied.
  g_task_set_task_data(task, job.release(), [](gpointer data) { delete static_cast<Job*>(data); });
  g_task_run_in_thread(task, &run_job);
  // Drops only this reference; the task stays alive while its thread runs and until its callback
  // has been delivered.
  g_object_unref(task);
}

}  // namespace

ClerkSettings clerk_settings(const HostPaths& paths, const EnvLookup& env) {
  std::string origin(kAppOrigin);
  if (origin.ends_with('/')) origin.pop_back();
  const auto auth_origin = env("TINDRAL_AUTH_ORIGIN");
  return ClerkSettings{
      paths.app_data / "clerk-cookies.json",
      auth_origin && !auth_origin->empty() ? *auth_origin : std::string(TINDRAL_AUTH_ORIGIN),
      std::move(origin)};
}

Status register_clerk_service(Dispatcher& dispatcher, ClerkSettings settings) {
  auto created = ClerkProxy::create(std::move(settings));
  if (!created) return Error{created.error()};
  // Shared, so each pending Job keeps the proxy alive for as long as it runs.
  std::shared_ptr<ClerkProxy> proxy = std::move(created).value();
  dispatcher.add("clerk_fetch", [proxy](const Call& call, Reply reply) {
    auto request = request_args(call.args);
    if (!request) {
      // Bad arguments are answered at once on the calling thread, and no worker is started.
      reply(Error{request.error()});
      return;
    }
    start_job(std::make_unique<Job>(Job{proxy, std::move(request).value(), std::move(reply)}));
  });
  return ok_status();
}

}  // namespace tindral
