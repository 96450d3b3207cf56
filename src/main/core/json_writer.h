#pragma once
// Compact JSON text of the values the serial service sends to the page:
// no white space, members in declared order, strings escaped as RFC 8259
// asks. Ill-formed UTF-8 in a text is written as U+FFFD, so the output is
// always valid JSON.

#include <span>
#include <string>
#include <string_view>

#include "main/core/data_event_json.h"  // serialize_data_event
#include "main/core/wire_types.h"

namespace tallowick::core {

// Appends the text as a JSON string, quotes included.
void append_json_string(std::string& out, std::string_view text);

// The text as a JSON string, quotes included.
std::string json_string(std::string_view text);

std::string serialize_port_records(std::span<const PortRecord> records);
std::string serialize_disconnect_event(const DisconnectEvent& event);

}  // namespace tallowick::core
