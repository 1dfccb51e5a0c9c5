// What the opener may open: well-formed addresses in its scope, mailto: without attachments.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "lib/permissions.hpp"
#include "shell/address.hpp"

namespace sealdrop::shell {
namespace {

// opened is the exact string openable_address must return; it can differ from url when mailto:
// fields are dropped or the scheme is written back in lower case.
struct AddressCase {
  std::string url;
  std::optional<std::string> opened;  // none: refused
};

const AddressCase kCases[] = {
    // Well-formed addresses in the scope open as they are.
    {"https://example.com/path?q=1#top", "https://example.com/path?q=1#top"},
    {"HTTPS://example.com/", "HTTPS://example.com/"},
    {"http://example.com:8080/a%20b", "http://example.com:8080/a%20b"},
    {"tel:+861012345678", "tel:+861012345678"},
    {"mailto:someone@example.com", "mailto:someone@example.com"},
    {"mailto:", "mailto:"},
    // mailto: keeps the ordinary fields, in order, and drops every other one.
    {"mailto:a@example.com?subject=Hi%20there&body=x",
     "mailto:a@example.com?subject=Hi%20there&body=x"},
    {"mailto:a@example.com?attach=/etc/passwd", "mailto:a@example.com"},
    {"mailto:a@example.com?subject=s&attach=/home/u/.ssh/id_rsa&cc=b@example.com",
     "mailto:a@example.com?subject=s&cc=b@example.com"},
    {"mailto:a@example.com?ATTACHMENT=~/x&Attach=y&file=z&x-attach=w&To=c@example.com",
     "mailto:a@example.com?To=c@example.com"},
    {"mailto:a@example.com?%61ttach=/etc/passwd&bcc=d@example.com",
     "mailto:a@example.com?bcc=d@example.com"},
    {"mailto:a@example.com?attach", "mailto:a@example.com"},
    {"MailTo:a@example.com?attach=/etc/passwd", "mailto:a@example.com"},
    {"mailto:a@example.com?in-reply-to=%3Cid%40x%3E",
     "mailto:a@example.com?in-reply-to=%3Cid%40x%3E"},
    // Whitespace and control characters, anywhere.
    {"https://example.com/a b", std::nullopt},
    {"https: //example.com", std::nullopt},
    {"https://example.com/\t", std::nullopt},
    {"https://example.com\n", std::nullopt},
    {"https://example.com/\r\nx", std::nullopt},
    {"mailto:a@example.com\n?attach=/etc/passwd", std::nullopt},
    {"tel:\x01+86", std::nullopt},
    {std::string("https://example.com/\0x", 22), std::nullopt},
    {"https://example.com/\x7f", std::nullopt},
    {"https://example.com/\xc2\xa0", std::nullopt},  // no-break space
    {" https://example.com", std::nullopt},
    // Not well-formed.
    {"https://example.com/a%zz", std::nullopt},
    {"https://example.com/%", std::nullopt},
    {"https://exa mple.com/", std::nullopt},
    {"https://example.com:99999/", std::nullopt},
    {"https://[::1/", std::nullopt},
    {"http:///path", std::nullopt},
    {"HTTP:///path", std::nullopt},
    {"https://example.com\\@evil.example/", std::nullopt},
    {"https://example.com/<script>", std::nullopt},
    {"https://example.com/\"x\"", std::nullopt},
    // Outside the scope.
    {"file:///etc/passwd", std::nullopt},
    {"sealdrop://localhost/index.html", std::nullopt},
    {"javascript:alert(1)", std::nullopt},
    {"ftp://example.com", std::nullopt},
    {"http:/example.com", std::nullopt},
    {"https:example.com", std::nullopt},
    {"", std::nullopt},
};

// check for main as a local page yields the open_url scope; PrintToString escapes the control
// characters, so a failing row stays readable in the message.
TEST(OpenableAddress, OpensOnlyWellFormedAddressesInTheScope) {
  const PermissionList list = make_permission_list();
  const auto scope = *list.check("main", "plugin:opener|open_url", true);
  for (const AddressCase& c : kCases)
    EXPECT_EQ(openable_address(scope, c.url), c.opened) << testing::PrintToString(c.url);
}

}  // namespace
}  // namespace sealdrop::shell
