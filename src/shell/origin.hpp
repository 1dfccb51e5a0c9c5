// Where the embedded page lives: the custom scheme the shell serves it from.
#pragma once

#include <string>
#include <string_view>

namespace sealdrop::shell {

inline constexpr char kAssetScheme[] = "sealdrop";
inline constexpr std::string_view kAssetOrigin = "sealdrop://localhost";

// The policy every embedded response carries. Scripts only from the page's own files (no
// inline script, no eval); no frames, objects, plugins, <base> or form submissions; styles
// from the files and inline, as the page's component library injects its design variables
// at run time.
inline constexpr char kContentSecurityPolicy[] =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "worker-src 'self'; frame-src 'none'; object-src 'none'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// The address of a path within the embedded assets ("index.html" or "/index.html").
inline std::string embedded_url(std::string_view path) {
  std::string url(kAssetOrigin);
  if (!path.starts_with('/')) url += '/';
  url += path;
  return url;
}

// Whether an address names the embedded assets (the only content a window may show).
inline bool is_embedded_url(std::string_view url) {
  return url.starts_with(kAssetOrigin) &&
         (url.size() == kAssetOrigin.size() || url[kAssetOrigin.size()] == '/');
}

}  // namespace sealdrop::shell
