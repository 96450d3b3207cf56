#pragma once
// One https GET with libcurl: certificate and host name always checked,
// https only (redirects included), bounded in time and size.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

#include "platform/expected.h"

namespace tallowick::shell::updater {

// Trust settings of the update service's connections. The system's CA store
// is used unless `ca_file` names a PEM bundle to trust instead (for tests;
// verification stays on either way).
struct TlsTrust {
  std::optional<std::filesystem::path> ca_file;
};

struct HttpsLimits {
  std::chrono::seconds connect_timeout{30};
  std::chrono::seconds total_timeout{0};   // zero: no limit on the whole transfer
  std::chrono::seconds stall_timeout{60};  // give up after this long without any data
  std::uint64_t max_bytes = 0;             // largest accepted body
};

struct HttpsHandlers {
  // Called once, before the first body bytes (or at the end for an empty
  // body), with the final status and the announced length, if any. Returning
  // false aborts the transfer.
  std::function<bool(long status, std::optional<std::uint64_t> content_length)> on_start;
  // Called for each received piece of the body. Returning false aborts.
  std::function<bool(std::span<const std::uint8_t> chunk)> on_data;
};

// Fetches `url` and answers the final HTTP status. Follows up to five https
// redirects. A transport failure, a body over `max_bytes`, an abort by a
// handler or a stop request on `stop` is an error text; a stop request ends
// the transfer at once, whatever the network does.
Expected<long> https_get(const std::string& url, const char* accept, const HttpsLimits& limits,
                         const TlsTrust& trust, const HttpsHandlers& handlers,
                         std::stop_token stop = {});

}  // namespace tallowick::shell::updater
