#pragma once
// Turns drained deliveries into one batch per web view: every event becomes
// one callback value per matching subscription, all in push order.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "shell/delivery_queue.h"
#include "shell/event_registry.h"

namespace tallowick::shell {

using Batch = std::vector<std::pair<std::uint64_t, std::string>>;

std::map<std::string, Batch, std::less<>> batches_for(const std::vector<Delivery>& deliveries,
                                                      const EventRegistry& registry);

}  // namespace tallowick::shell
