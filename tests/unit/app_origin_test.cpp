// The rule of which pages are the application's own, by origin.
#include "shared/hosting/app_origin.h"

#include <gtest/gtest.h>

#include "shared/config/web_address.h"

namespace vantrel {
namespace {

// The three sets differ only in how they are built: `plain` is default-constructed, `secure` gets
// true and no trusted text, and `trusted` gets false and a comma-separated list. Each row of the
// table gives one URL's expected IsAppPage answer under all three, so it is read across.
TEST(AppOrigin, OwnPagesAreFoundByOriginNotByPrefix) {
  const TAppOrigins plain;
  const TAppOrigins secure(true, u"");
  const TAppOrigins trusted(false,
                            u" https://portal.example.com , http://127.0.0.1:8080,not an origin,https://x.test/path");
  const struct {
    const char16_t* url;
    bool plain, secure, trusted;
  } cases[] = {
      {u"file:///index.html", true, true, true},
      {u"FILE:///C:/app/index.html", true, true, true},
      {u"file:///", true, true, true},
      {u"file://evil/share/index.html", false, false, false},
      {u"file://evil.example.com/index.html", false, false, false},
      {u"file:////server/share/page.html", false, false, false},
      {u"file:\\\\\\\\server\\\\share\\\\page.html", false, false, false},
      {u"https://app.localhost/index.html", false, true, false},
      {u"https://APP.LOCALHOST/a?b#c", false, true, false},
      {u"https://app.localhost:443/x", false, true, false},
      {u"https://app.localhost./x", false, true, false},
      {u"https://app.localhost:8443/x", false, false, false},
      {u"http://app.localhost/x", false, false, false},
      {u"https://app.localhost.evil.com/x", false, false, false},
      {u"https://evil.com/app.localhost/", false, false, false},
      {u"https://app.localhost@evil.com/", false, false, false},
      {u"https://evil.com\\\\@app.localhost/", false, false, false},
      {u"https://evil.com#@app.localhost/", false, false, false},
      {u"https://portal.example.com/app/", false, false, true},
      {u"https://portal.example.com:443/", false, false, true},
      {u"http://portal.example.com/", false, false, false},
      {u"https://portal.example.com.evil.net/", false, false, false},
      {u"http://127.0.0.1:8080/page", false, false, true},
      {u"http://127.0.0.1/page", false, false, false},
      {u"https://x.test/other", false, false, true},
      {u"about:blank", false, false, false},
      {u"data:text/html,<script>", false, false, false},
      {u"", false, false, false},
      {u"index.html", false, false, false},
      {u"javascript:alert(1)", false, false, false},
  };
  // The UTF-8 copy only names the failing URL in the gtest message.
  for (const auto& c : cases) {
    const std::string url = Utf16ToUtf8(c.url);
    EXPECT_EQ(plain.IsAppPage(c.url), c.plain) << url;
    EXPECT_EQ(secure.IsAppPage(c.url), c.secure) << url;
    EXPECT_EQ(trusted.IsAppPage(c.url), c.trusted) << url;
  }
  EXPECT_EQ(trusted.Trusted().size(), 3u);
}

// TrustedOrigins entries are taken by the rule the packer checks them by:
// web origins with a plain host; anything else trusts nothing.
TEST(AppOrigin, TrustedEntriesFollowThePackersRule) {
  // Each entry is used twice: once as the only trusted text, with `page` (a URL of the entry's
  // origin) checked against it, and once given straight to IsTrustedOriginText. The two answers
  // must agree.
  const struct {
    const char16_t* entry;
    const char16_t* page;  // a page of the entry's origin
    bool trusted;
  } cases[] = {
      {u"https://portal.example.com", u"https://portal.example.com/a", true},
      {u"http://[::1]:5173/", u"http://[::1]:5173/index.html", true},
      {u"https://x.test/app/?q", u"https://x.test/other", true},  // the packer warns: only the origin counts
      {u"wss://chat.example", u"wss://chat.example/", false},
      {u"https://user@portal.example", u"https://portal.example/", false},
      {u"https:\\portal.example", u"https://portal.example/", false},
      {u"https:///portal.example", u"https://portal.example/", false},
      {u"https://port_al.example", u"https://port_al.example/", false},
  };
  // A wss scheme, user info, a backslash, an extra slash or an underscore in the host makes the
  // entry trust nothing. A path or query on a plain https entry is ignored.
  for (const auto& c : cases) {
    const TAppOrigins origins(false, c.entry);
    EXPECT_EQ(origins.IsAppPage(c.page), c.trusted) << Utf16ToUtf8(c.entry);
    EXPECT_EQ(IsTrustedOriginText(c.entry), c.trusted) << Utf16ToUtf8(c.entry);
  }
}

TEST(AppOrigin, ParsesPortsAndRefusesBrokenAuthorities) {
  EXPECT_EQ(ParseOrigin(u"https://a.b:8443/x")->port, 8443);
  // With no port written, http gets 80.
  EXPECT_EQ(ParseOrigin(u"http://a.b/x")->port, 80);
  // An empty authority followed by a further slash takes the next segment as the host.
  EXPECT_EQ(ParseOrigin(u"https:///x")->host, u"x");  // browsers skip the extra slash
  // The brackets stay part of an IPv6 host, and the port after them is still read.
  EXPECT_EQ(ParseOrigin(u"http://[::1]:9000/")->host, u"[::1]");
  EXPECT_EQ(ParseOrigin(u"http://[::1]:9000/")->port, 9000);
  // A port over 65535, a non-digit in the port, an empty host, no scheme, a space or a percent
  // escape in the host each give no origin.
  for (const char16_t* bad :
       {u"https://a.b:99999/", u"https://a.b:8x/", u"https://", u"://x", u"https://a b/", u"https://a%2eb/"}) {
    EXPECT_FALSE(ParseOrigin(bad)) << Utf16ToUtf8(bad);
  }
}

}  // namespace
}  // namespace vantrel
