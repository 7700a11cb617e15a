// A spinner and the thin progress bar show no words: a screen reader hears
// their name, which is the catalogue's, in the language of the place they
// stand in.
#include "kit_test_util.h"

#include "l10n/l10n.h"
#include "ui/widgets/linear_progress.h"
#include "ui/widgets/spinner.h"

#include <QAccessible>
#include <QScopeGuard>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QString nameOf(QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); }

TEST(ProgressNames, ASpinnerAndTheBarAreNamedInTheLanguageOfTheirPlace)
{
    ASSERT_TRUE(L10n::loadCatalog(QStringLiteral(TAVIO_SOURCE_ASSETS_ROOT)));
    const auto restore = qScopeGuard([] { kittest::loadTestCatalog(); });
    const QString key = QStringLiteral("please_wait");
    const QString english = L10n(QStringLiteral("en")).t(key);
    ASSERT_NE(english, key);
    for (const char* code : {"en", "de", "ar", "ja", "ru"}) {
        const QString lang = QString::fromLatin1(code);
        SCOPED_TRACE(code);
        QWidget window;
        L10n::setScope(&window, lang);
        auto* spinner = new Spinner(24, 2.5, &window);
        auto* bar = new LinearProgress(&window);
        window.show();
        const QString expected = L10n(lang).t(key);
        EXPECT_EQ(nameOf(spinner), expected);
        EXPECT_EQ(nameOf(bar), expected);
        if (lang != QLatin1String("en"))
            EXPECT_NE(expected, english) << "the catalogue has the language's own text";
    }
    // Made before it had a place, it takes the place's language when put there.
    QWidget german;
    L10n::setScope(&german, QStringLiteral("de"));
    auto* spinner = new Spinner();
    auto* bar = new LinearProgress();
    spinner->setParent(&german);
    bar->setParent(&german);
    EXPECT_EQ(nameOf(spinner), L10n(QStringLiteral("de")).t(key));
    EXPECT_EQ(nameOf(bar), L10n(QStringLiteral("de")).t(key));
}

} // namespace
