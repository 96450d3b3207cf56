#pragma once
// The "serial-data" payload as compact JSON: {"hex":..,"bytes":[..],
// "timestamp":..}, built in one pass into one buffer of the right size. The
// session's reader writes one per read, so this is on the path of every
// received byte.

#include <cstdint>
#include <span>
#include <string>

#include "main/core/wire_types.h"

namespace tallowick::core {

// The wire form of an event, its `hex` text written as a JSON string.
std::string serialize_data_event(const SerialDataEvent& event);

// The wire form of the event of `bytes`, its hex text derived from them.
std::string serialize_data_event(std::span<const std::uint8_t> bytes, std::uint64_t timestamp);

// The same, in two steps, so that a clock can be read once the text stands:
// everything up to the time stamp, with room left for the rest...
std::string begin_data_event(std::span<const std::uint8_t> bytes);
// ...then the time stamp and the closing brace.
void finish_data_event(std::string& json, std::uint64_t timestamp);

}  // namespace tallowick::core
