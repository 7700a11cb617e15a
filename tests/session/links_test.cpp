// Links opened outside the program: only safe kinds reach the desktop.
#include "base/links.h"

#include "platform/fake_desktop_open.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(Links, OnlySafeAddressesAreHandedToTheDesktop)
{
    // Stands in for the real desktop during the test, so no browser or mail program is started.
    platform::ScopedFakeDesktopOpen desktop;
    struct Row {
        const char* text;
        bool opened;
    };
    const Row rows[] = {
        {"https://seaside.example/menu", true},
        {"  http://seaside.example  ", true},
        {"HTTPS://Seaside.example/a?b=c#d", true},
        {"mailto:desk@seaside.example", true},
        {"tel:+351210000000", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"data:text/html,<b>x</b>", false},
        {"ftp://seaside.example/file", false},
        {"smb://server/share", false},
        {"https:///no-host", false},
        {"http:", false},
        {"seaside.example", false},
        {"", false},
        {"https://exa mple.com/", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        desktop.fake.clear();
        EXPECT_EQ(test::await(links::openExternal(QString::fromUtf8(row.text))), row.opened);
        // The returned value alone is not enough: a refused address must also leave no call on the
        // desktop.
        EXPECT_EQ(desktop.fake.opened().size(), row.opened ? 1 : 0);
    }
    desktop.fake.clear();
    test::await(links::openExternal(QStringLiteral(" https://seaside.example/x ")));
    // Stops the test here if the list is empty, since the next line reads its first entry.
    ASSERT_EQ(desktop.fake.opened().size(), 1);
    EXPECT_EQ(desktop.fake.opened()[0], QUrl(QStringLiteral("https://seaside.example/x")));
}

TEST(Links, TheDesktopsRefusalIsTheAnswer)
{
    platform::ScopedFakeDesktopOpen desktop;
    desktop.fake.setAccepts(false);
    EXPECT_FALSE(test::await(links::openExternal(QStringLiteral("https://seaside.example"))));
    // The one recorded call shows that the address passed the filter and that false came from the
    // desktop, with no second try.
    EXPECT_EQ(desktop.fake.opened().size(), 1);
}

} // namespace
