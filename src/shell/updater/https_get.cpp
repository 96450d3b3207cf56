/*
 * Performs one https GET with libcurl and passes the response through the caller's handlers.
 * https_get configures an easy handle for https only, verified TLS, time limits and a size limit.
 * perform then drives the handle on a private multi handle, so a stop request can wake the network
 * wait. libcurl gives each body piece to on_write; the first call runs Transfer::start, which
 * reads the status and the announced length and asks on_start. After the transfer, the outcome
 * recorded in Transfer becomes an error text, checked in this order: stored exception, too large,
 * aborted.
 */
#include "shell/updater/https_get.h"

#include <curl/curl.h>

#include <exception>
#include <memory>
#include <stop_token>
#include <string>

namespace tallowick::shell::updater {
namespace {

constexpr const char* kCancelled = "the transfer was cancelled";

// libcurl's process-wide set-up, done once, before the first handle.
class CurlLibrary {
 public:
  // Runs once, through curl_ready's function-local static. Cleanup runs only if this
  // initialisation succeeded.
  CurlLibrary() : status_(curl_global_init(CURL_GLOBAL_DEFAULT)) {}
  ~CurlLibrary() {
    if (status_ == CURLE_OK) curl_global_cleanup();
  }
  CurlLibrary(const CurlLibrary&) = delete;
  CurlLibrary& operator=(const CurlLibrary&) = delete;
  bool ready() const { return status_ == CURLE_OK; }

 private:
  CURLcode status_;
};

bool curl_ready() {
  // A function-local static is initialised once even with concurrent callers, so global set-up
  // happens before any easy handle exists.
  static const CurlLibrary library;
  return library.ready();
}

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
  void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// State shared with libcurl's write callback.
struct Transfer {
  CURL* handle = nullptr;
  const HttpsHandlers* handlers = nullptr;
  std::uint64_t max_bytes = 0;
  // A running total of body bytes. It is checked piece by piece because the announced length may
  // be absent or wrong.
  std::uint64_t received = 0;
  bool started = false;
  bool too_large = false;
  bool aborted = false;  // a handler said stop, or threw
  std::exception_ptr error;

  // Runs at most once. False means the announced length exceeded max_bytes (too_large is set) or
  // on_start refused.
  bool start() {
    if (started) return true;
    started = true;
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t length = -1;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    std::optional<std::uint64_t> announced;
    if (length >= 0) announced = static_cast<std::uint64_t>(length);
    // For example, an announced 2 MiB against kCheckLimits' 1 MiB is refused before on_start ever
    // sees it.
    if (announced && *announced > max_bytes) {
      too_large = true;
      return false;
    }
    // With no on_start handler, every status is accepted.
    return !handlers->on_start || handlers->on_start(status, announced);
  }
};

// Runs the start handler outside libcurl, keeping a thrown exception.
bool call_start(Transfer& transfer) {
  try {
    if (transfer.start()) return true;
    // too_large is not also marked as aborted, so the caller can report the size instead of a
    // generic stop.
    if (!transfer.too_large) transfer.aborted = true;
  } catch (...) {
    // Exceptions must not pass through libcurl's C frames, so they are stored here and turned into
    // text after the transfer.
    transfer.error = std::current_exception();
  }
  return false;
}

std::string describe(const std::exception_ptr& error) {
  try {
    // Rethrowing is the only way to read the message inside an exception_ptr.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

// Returning anything other than length makes libcurl end the transfer with a write error; the
// flags set here later explain why.
std::size_t on_write(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  // The status and length are known only once the headers are complete, so the first body piece
  // triggers start.
  if (!transfer.started && !call_start(transfer)) return 0;
  try {
    transfer.received += length;
    // For example, with max_bytes at 1 MiB, pieces totalling exactly 1 MiB pass, and one more byte
    // fails the transfer as too large.
    if (transfer.received > transfer.max_bytes) {
      transfer.too_large = true;
      return 0;
    }
    if (transfer.handlers->on_data &&
        !transfer.handlers->on_data({reinterpret_cast<const std::uint8_t*>(data), length})) {
      transfer.aborted = true;
      return 0;
    }
  } catch (...) {
    // aborted is set as well, but the stored exception is reported first.
    transfer.error = std::current_exception();
    transfer.aborted = true;
    return 0;
  }
  return length;
}

// Runs the transfer on a multi handle of its own, so that a stop request
// wakes the wait for the network at once instead of at curl's next timer.
// Answers the transfer's result, or an error when it was stopped.
Expected<CURLcode> perform(CURL* easy, const std::stop_token& stop) {
  // Each transfer gets its own multi handle, so a wakeup from the stop callback affects only this
  // transfer.
  const std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK)
    return fail("the https client could not be initialised");
  // Declared after the multi handle: gone before it, and waited for if it runs.
  const std::stop_callback wake(stop, [m = multi.get()] { curl_multi_wakeup(m); });
  std::optional<CURLcode> result;
  // Each pass lets curl make progress, collects a finished message, then waits at most one second.
  // curl_multi_wakeup from the stop callback ends that wait early.
  while (!result && !stop.stop_requested()) {
    int running = 0;
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    int queued = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
      if (message->msg == CURLMSG_DONE) result = message->data.result;
    }
    // If nothing is running and no DONE message arrived, this counts as a failure, so the loop
    // cannot spin forever.
    if (!result && running == 0) result = CURLE_FAILED_INIT;
    if (!result && curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr) != CURLM_OK)
      result = CURLE_FAILED_INIT;
  }
  // The easy handle is detached before the multi handle is destroyed, so the caller's deleter can
  // clean up the easy handle on its own.
  curl_multi_remove_handle(multi.get(), easy);
  // No result means the loop ended because of a stop request.
  if (!result) return fail(kCancelled);
  return *result;
}

}  // namespace

Expected<long> https_get(const std::string& url, const char* accept, const HttpsLimits& limits,
                         const TlsTrust& trust, const HttpsHandlers& handlers,
                         std::stop_token stop) {
  // A stop that was already requested fails at once, before libcurl is touched.
  if (stop.stop_requested()) return fail(kCancelled);
  if (!curl_ready()) return fail("the https client could not be initialised");
  // Everything the handle points to is declared first, so it outlives the handle.
  char error_text[CURL_ERROR_SIZE] = {};
  const std::string ca_file = trust.ca_file ? trust.ca_file->string() : std::string();
  std::unique_ptr<curl_slist, ListDeleter> headers;
  // With a null accept, no header list is built and no Accept header is set here.
  if (accept != nullptr)
    headers.reset(curl_slist_append(nullptr, (std::string("Accept: ") + accept).c_str()));
  Transfer transfer;
  transfer.handlers = &handlers;
  transfer.max_bytes = limits.max_bytes;

  const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return fail("the https client could not be initialised");
  CURL* h = easy.get();
  transfer.handle = h;

  // The settings limit redirects to https and five hops and keep peer and host checks on.
  // LOW_SPEED_LIMIT 1 with LOW_SPEED_TIME fails a transfer that stays under 1 byte per second for
  // stall_timeout seconds. A total_timeout of zero means no limit.
  bool configured =
      curl_easy_setopt(h, CURLOPT_URL, url.c_str()) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
      // A cancelled transfer leaves a name lookup still running behind
      // instead of waiting for it (an unreachable name server can take long).
      curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 1L) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT,
                       static_cast<long>(limits.connect_timeout.count())) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(limits.total_timeout.count())) ==
          CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                       static_cast<long>(limits.stall_timeout.count())) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes)) ==
          CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_write) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer) == CURLE_OK &&
      curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text) == CURLE_OK;
  // The Accept header is set only when a list was built.
  if (configured && headers)
    configured = curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK;
  // CAINFO replaces the system store only when a bundle is named.
  if (configured && trust.ca_file)
    configured = curl_easy_setopt(h, CURLOPT_CAINFO, ca_file.c_str()) == CURLE_OK;
  if (!configured) return fail("the https client could not be configured");

  const auto performed = perform(h, stop);
  if (!performed) return fail(performed.error());
  // If the transfer failed, start is not run afterwards, so on_start is never called for a broken
  // transfer.
  const CURLcode result = *performed;
  // An empty body never reaches the write callback: start here instead.
  const bool started = result != CURLE_OK || transfer.started || call_start(transfer);
  if (transfer.error) return fail("the transfer was stopped: " + describe(transfer.error));
  // CURLE_FILESIZE_EXCEEDED comes from libcurl's own MAXFILESIZE check against the announced size.
  if (transfer.too_large || result == CURLE_FILESIZE_EXCEEDED)
    return fail("the answer is larger than " + std::to_string(limits.max_bytes) + " bytes");
  if (transfer.aborted || !started) return fail("the transfer was stopped");
  // error_text holds libcurl's detailed message when libcurl wrote one; otherwise the generic text
  // for the code is used.
  if (result != CURLE_OK)
    return fail(error_text[0] != '\0' ? std::string(error_text) : curl_easy_strerror(result));

  long status = 0;
  // This is the status of the last response, after any redirects.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

}  // namespace tallowick::shell::updater
