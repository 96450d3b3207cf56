/*
 * Runs config::build_app_context on a separate pthread with an 8 MiB stack, waits for it, and
 * turns each outcome into a ContextOutcome variant. The Job on the caller's stack carries the
 * assets in and the result out. run converts any exception into a failed Expected, so no exception
 * leaves the thread.
 */
#include "context_thread.h"

#include <pthread.h>

#include <exception>
#include <optional>

#include "config/app_context_builder.h"
#include "platform/serial/io_error.h"

namespace tallowick::app {
namespace {

constexpr std::size_t kStackSize = std::size_t{8} * 1024 * 1024;

struct Job {
  config::PageAssets assets;
  std::optional<Expected<shell::AppContext>> result;
};

void* run(void* data) {
  auto* job = static_cast<Job*>(data);
  try {
    job->result.emplace(config::build_app_context(job->assets));
  } catch (const std::exception& e) {
    job->result.emplace(fail(e.what()));
  } catch (...) {
    job->result.emplace(fail("unknown failure"));
  }
  return nullptr;
}

}  // namespace

ContextOutcome build_context_on_own_thread(config::PageAssets assets) {
  Job job{std::move(assets), std::nullopt};
  pthread_attr_t attr;
  if (const int rc = pthread_attr_init(&attr); rc != 0)
    return ThreadNotCreated{serial::os_error_text(rc)};
  pthread_t thread{};
  int rc = pthread_attr_setstacksize(&attr, kStackSize);
  if (rc == 0) rc = pthread_create(&thread, &attr, &run, &job);
  // The attributes are destroyed whether or not creation succeeded; under POSIX this does not
  // affect a thread that was already created.
  pthread_attr_destroy(&attr);
  if (rc != 0) return ThreadNotCreated{serial::os_error_text(rc)};
  pthread_setname_np(thread, "app-context");
  // The join must come before any read of job, because the thread writes its result into this
  // stack object.
  pthread_join(thread, nullptr);
  if (!job.result) return ContextFailed{"the thread ended without a context"};
  if (!*job.result) return ContextFailed{job.result->error()};
  return std::move(**job.result);
}

}  // namespace tallowick::app
