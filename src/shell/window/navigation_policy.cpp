#include "shell/window/navigation_policy.h"

#include "shell/core/url.h"

namespace tallowick::shell {

bool may_load_in_window(std::string_view uri, std::string_view local_origin) {
  if (uri == "about:srcdoc") return true;
  // A blob: address belongs to the origin of the address inside it.
  constexpr std::string_view kBlob = "blob:";
  if (uri.starts_with(kBlob)) uri.remove_prefix(kBlob.size());
  const auto url = Url::parse(uri);
  return url && url->origin() == local_origin;
}

}  // namespace tallowick::shell
