#pragma once
// The "serial-data" payload of one chunk, written straight from its bytes:
// the same compact JSON as the wire form of `SerialDataEvent`, built in one
// pass into one buffer of the right size. The reader writes one per read, so
// this is on the path of every received byte.

#include <cstdint>
#include <span>
#include <string>

namespace tallowick::session {

// Written in two steps, so that the clock is read once the text stands:
// everything up to the time stamp, with room left for the rest...
std::string begin_data_event_json(std::span<const std::uint8_t> bytes);
// ...then the time stamp and the closing brace.
void end_data_event_json(std::string& json, std::uint64_t timestamp);

}  // namespace tallowick::session
