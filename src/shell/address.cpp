/*
 * Vets a URL before it goes to the system's handlers. Every character must be a URI character, the
 * URL with its scheme lowercased must match a scope pattern, and GLib must parse it strictly.
 * Mailto addresses are rebuilt from their path and an allowlist of query fields; any other address
 * is returned as given.
 */
#include "shell/address.hpp"

#include <glib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "shell/acl.hpp"

namespace sealdrop::shell {
namespace {

struct UriUnref {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
struct GFree {
  void operator()(char* text) const { g_free(text); }
};

// Unreserved, reserved and '%': every character RFC 3986 lets a URI hold.
bool uri_character(char c) {
  if (g_ascii_isalnum(c)) return true;
  constexpr std::string_view kOthers = "-._~:/?#[]@!$&'()*+,;=%";
  return kOthers.find(c) != std::string_view::npos;
}

constexpr std::array<std::string_view, 6> kMailFields = {"to",      "cc",   "bcc",
                                                         "subject", "body", "in-reply-to"};

bool kept_mail_field(std::string_view field) {
  // The field's name is unescaped and lowercased before lookup, so "SUBJECT=x" is kept; a name
  // whose escapes fail to decode drops the field.
  const std::string_view name = field.substr(0, field.find('='));
  std::unique_ptr<char, GFree> decoded(
      g_uri_unescape_segment(name.data(), name.data() + name.size(), nullptr));
  if (!decoded) return false;
  std::unique_ptr<char, GFree> lower(g_ascii_strdown(decoded.get(), -1));
  return std::ranges::find(kMailFields, std::string_view(lower.get())) != kMailFields.end();
}

// "mailto:" and the addresses, then the kept fields in their order.
std::string mail_address(GUri* uri) {
  std::string address = "mailto:";
  // With encoded parsing the path and query keep their escapes, so kept fields are copied back
  // exactly as written.
  address += g_uri_get_path(uri);
  std::vector<std::string_view> kept;
  if (const char* query = g_uri_get_query(uri)) {
    std::string_view rest(query);
    while (!rest.empty()) {
      const std::size_t amp = rest.find('&');
      const std::string_view field = rest.substr(0, amp);
      // An empty field, from a doubled or trailing ampersand, is dropped.
      if (!field.empty() && kept_mail_field(field)) kept.push_back(field);
      rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    }
  }
  for (std::size_t i = 0; i < kept.size(); ++i) {
    // The first kept field opens the query even when fields before it were dropped, so
    // "mailto:x?attach=a&to=b" becomes "mailto:x?to=b".
    address += i == 0 ? '?' : '&';
    address += kept[i];
  }
  return address;
}

}  // namespace

std::optional<std::string> openable_address(std::span<const std::string> scope,
                                            std::string_view url) {
  if (url.empty() || !std::ranges::all_of(url, uri_character)) return std::nullopt;
  if (!scope_allows(scope, url)) return std::nullopt;

  const std::string text(url);
  // Strict parsing: invalid %-escapes or a malformed authority are refused, not fixed up.
  std::unique_ptr<GUri, UriUnref> uri(g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr));
  if (!uri) return std::nullopt;
  const std::unique_ptr<char, GFree> lower(g_ascii_strdown(g_uri_get_scheme(uri.get()), -1));
  const std::string_view scheme(lower.get());
  // Only http and https must name a host; other schemes may have none.
  if (scheme == "http" || scheme == "https") {
    const char* host = g_uri_get_host(uri.get());
    if (!host || !*host) return std::nullopt;
  }
  if (scheme == "mailto") return mail_address(uri.get());
  return text;
}

}  // namespace sealdrop::shell
