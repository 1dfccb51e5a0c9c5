// The addresses the opener may hand to the system's default handlers.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sealdrop::shell {

// The address to open for `url`, or nothing when it may not be opened. It must be a
// well-formed URI (RFC 3986 characters only: no whitespace, control or other bytes
// anywhere, valid %-escapes, a host for http and https) that one of the scope's patterns
// allows. A mailto: address keeps only its to, cc, bcc, subject, body and in-reply-to
// fields: mail programs honour others (attach, attachment…) that would send a local file.
std::optional<std::string> openable_address(std::span<const std::string> scope,
                                            std::string_view url);

}  // namespace sealdrop::shell
