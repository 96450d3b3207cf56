#pragma once
// The settings a serial port is opened with.

#include <chrono>
#include <cstdint>
#include <string>

namespace tallowick::serial {

enum class DataBits { Five, Six, Seven, Eight };
enum class StopBits { One, Two };
enum class Parity { None, Odd, Even };
enum class FlowControl { None, Software, Hardware };  // software: XON/XOFF, hardware: RTS/CTS

struct PortSettings {
  std::string port_name;  // device path
  std::uint32_t baud_rate = 9600;
  DataBits data_bits = DataBits::Eight;
  StopBits stop_bits = StopBits::One;
  Parity parity = Parity::None;
  FlowControl flow_control = FlowControl::None;
  // Accepted and kept; no wait of the program depends on it.
  std::chrono::nanoseconds timeout = std::chrono::seconds(1);
};

}  // namespace tallowick::serial
