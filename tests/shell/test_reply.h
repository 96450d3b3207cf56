/*
 * Builds Invocations whose Reply appends each Answer to a shared Answers list, so a test can hand
 * a call to a plugin and read its answer afterwards, even when a queued task gives it later.
 */
#pragma once
// A Reply whose answers the test can read.

#include <cstdint>
#include <memory>
#include <vector>

#include "shell/core/invocation.h"

namespace tallowick::shell::testing {

struct Answers {
  std::vector<Answer> all;
  // at(0) throws when nothing has been answered yet, so a missing answer fails the test instead of
  // reading past the end.
  const Answer& only() const { return all.at(0); }
};

inline Reply recording_reply(const std::shared_ptr<Answers>& answers) {
  return Reply([answers](Answer a) { answers->all.push_back(std::move(a)); });
}

inline Invocation call(std::string command, Payload args, const std::shared_ptr<Answers>& answers,
                       std::string window = "main", std::uint64_t page = 1) {
  return Invocation{std::move(command), std::move(args), std::move(window),
                    recording_reply(answers), page};
}

}  // namespace tallowick::shell::testing
