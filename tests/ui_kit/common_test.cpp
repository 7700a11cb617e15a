/*
 * Checks the shared widgets and helpers of the interface kit: texts for failures, initials,
 * colours, flags, badges, icons, copying, links, snack bars, dialogs and the page stack. Most
 * tests hang what they examine on one shown window, since the language, the layout direction and
 * the snack host are looked up from a widget through that window. Answers that arrive later come
 * as QCoro tasks: a test starts one, acts on the widgets, then awaits the result. Where time
 * matters, a fake clock is installed first and moved by hand, so limits are checked to the
 * millisecond. The link opener is shared by the whole program, so a test that puts in its own
 * clears it again where the opener would outlive what it refers to.
 */
#include "kit_test_util.h"

#include "base/api_exception.h"
#include "l10n/l10n.h"
#include "log_capture.h"
#include "test_support.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/bottom_sheet.h"
#include "ui/widgets/capitals.h"
#include "ui/widgets/common.h"
#include "ui/widgets/completion.h"
#include "ui/icons.h"
#include "ui/widgets/copy_button.h"
#include "ui/widgets/country_flag.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/pill.h"
#include "ui/widgets/snack_host.h"

#include "platform/fake_clock.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture for every test, so a scope, a direction or a snack host set on
// the window does not reach the next one.
class CommonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected "Text of ..." strings below are the entries of this catalogue, so it is
        // loaded before a test asks for any text.
        kittest::loadTestCatalog();
        window.resize(900, 640);
        // A child widget counts as visible only when its window is shown, and several tests ask
        // isVisible() or send clicks.
        window.show();
    }

    // Outlives the locals of a test body, so children made on the stack leave it before it is
    // destroyed; children made with new and parented here are deleted by it.
    QWidget window;
};

// --- errorText ---------------------------------------------------------------

TEST_F(CommonTest, ErrorTextTable)
{
    // The rows show which source wins. For cabinet and password_refused a non-empty message of the
    // server is shown as it is; for other codes the message is ignored and the text of "err_" plus
    // the code is looked up, with err_generic when there is none. So network with "Connection
    // refused" gives the text of err_network, while room_taken with "x" gives the generic one.
    struct Case {
        const char* name;
        std::exception_ptr failure;
        QString expected;
    } cases[] = {
        {"cabinet with the server's words", std::make_exception_ptr(ApiException(400, "cabinet", "Room 101 exists")),
         "Room 101 exists"},
        {"cabinet with an empty message", std::make_exception_ptr(ApiException(400, "cabinet", "")), "Text of err_cabinet"},
        {"cabinet without a message", std::make_exception_ptr(ApiException(400, "cabinet")), "Text of err_cabinet"},
        {"password refused, the server's words",
         std::make_exception_ptr(ApiException(400, "password_refused", "Too short")), "Too short"},
        {"reset refused without words, no text for the key",
         std::make_exception_ptr(ApiException(400, "reset_refused")), "Text of err_generic"},
        {"network: the message is not shown",
         std::make_exception_ptr(ApiException(0, "network", "Connection refused")), "Text of err_network"},
        {"an HTTP status with a text", std::make_exception_ptr(ApiException(500, "http_500")), "Text of err_http_500"},
        {"an HTTP status without one", std::make_exception_ptr(ApiException(502, "http_502")), "Text of err_generic"},
        {"the server's own key without text", std::make_exception_ptr(ApiException(400, "room_taken", "x")),
         "Text of err_generic"},
        {"not an ApiException", std::make_exception_ptr(std::runtime_error("boom")), "Text of err_generic"},
        {"not an exception at all", std::make_exception_ptr(42), "Text of err_generic"},
        {"no failure", std::exception_ptr(), "Text of err_generic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last rows matter for how the failure is unpacked: an exception_ptr may hold an int,
        // which no handler for std::exception catches, and an empty one must not be rethrown at
        // all.
        EXPECT_EQ(common::errorText(&window, c.failure), c.expected);
    }
}

TEST_F(CommonTest, ErrorTextFollowsTheLanguageOfTheView)
{
    // The scope is set on the window but asked for through its child, which has none of its own,
    // so the lookup has to go up the parents.
    L10n::setScope(&window, "ru");
    QLabel child(&window);
    // Russian has no such text in the test catalogue: English stands in.
    EXPECT_EQ(common::errorText(&child, ApiException(0, "timeout")), QStringLiteral("Text of err_timeout"));
    L10n::setScope(&window, "en");
}

// --- pure helpers ------------------------------------------------------------

TEST_F(CommonTest, InitialsTable)
{
    struct Case {
        std::optional<QString> name;
        QString expected;
    } cases[] = {
        {"  anna maria  ", "AM"}, {"anna", "AN"},         {"anna.maria_x", "AM"}, {"j", "J"},
        {"--", "-"},               {"", ""},             {std::nullopt, ""},    {"ivan@hotel.com", "IH"},
        {"élodie", "ÉL"},          {QString::fromUtf8("e\u0301lodie"), QString::fromUtf8("E\u0301L")},
        {QString::fromUtf8("😀 smile"), QString::fromUtf8("😀S")}, {"  \t ", ""},
    };
    for (const Case& c : cases) {
        // A missing name has no text to trace, so it gets a label of its own; value() would throw
        // here.
        SCOPED_TRACE(c.name.value_or("<none>").toStdString());
        EXPECT_EQ(common::initials(c.name), c.expected);
    }
}

TEST_F(CommonTest, HexColorTable)
{
    // Leading # signs are dropped, however many, and exactly six hex digits must remain; anything
    // else gives the default 0xFF2F5BEA. "#fff" is too short and "#00000000" too long, as no alpha
    // is taken. "-12345" has the right length, and a plain number parser would accept its sign, so
    // the digits themselves have to be checked.
    struct Case {
        const char* text;
        QRgb expected;
    } cases[] = {
        {"#2f5bea", 0xFF2F5BEA}, {"2F5BEA", 0xFF2F5BEA}, {"##ff0000", 0xFFFF0000}, {"#fff", 0xFF2F5BEA},
        {"12345g", 0xFF2F5BEA},  {"", 0xFF2F5BEA},       {"#00000000", 0xFF2F5BEA}, {"-12345", 0xFF2F5BEA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(common::hexColor(c.text).rgba(), c.expected);
    }
}

TEST_F(CommonTest, FlagsForLanguagesAndCodes)
{
    // Only the language part decides, in any letter case: the region in en-US, pt-BR or zh-TW does
    // not change the flag.
    EXPECT_EQ(common::flagForLang("EN"), QStringLiteral("gb"));
    EXPECT_EQ(common::flagForLang("en-US"), QStringLiteral("gb"));
    EXPECT_EQ(common::flagForLang("pt-BR"), QStringLiteral("pt"));
    EXPECT_EQ(common::flagForLang("zh-TW"), QStringLiteral("cn"));
    EXPECT_EQ(common::flagForLang("fa"), QStringLiteral("ir"));
    EXPECT_EQ(common::flagForLang("xx"), std::nullopt);
    // Ties two lists together: a language added to L10n without a flag, or with one whose picture
    // is not bundled, fails here.
    for (const QString& code : L10n::codes())
        EXPECT_TRUE(common::flagAsset(common::flagForLang(code)).has_value()) << code.toStdString();

    EXPECT_EQ(common::flagAsset(QStringLiteral("DE")), QStringLiteral("assets/flags/de.svg"));
    EXPECT_EQ(common::flagAsset(QStringLiteral("eu")), QStringLiteral("assets/flags/eu.svg"));
    // Two letters are not enough, the picture must exist too; a three-letter code is refused, and
    // no code gives no asset.
    EXPECT_EQ(common::flagAsset(QStringLiteral("zz")), std::nullopt);
    EXPECT_EQ(common::flagAsset(QStringLiteral("deu")), std::nullopt);
    EXPECT_EQ(common::flagAsset(std::nullopt), std::nullopt);
}

TEST_F(CommonTest, AvatarColourIsStableAndNeverOutOfRange)
{
    // The smallest qint64 is here because its negation does not fit the type: an index built on a
    // plain absolute value would overflow and could come out negative.
    const qint64 ids[] = {0, 1, -1, 7, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
    for (qint64 id : ids) {
        const int index = common::avatarIndex(id, QStringLiteral("Anna"));
        EXPECT_GE(index, 0);
        EXPECT_LT(index, 10);
        EXPECT_EQ(index, common::avatarIndex(id, QStringLiteral("Anna")));
    }
    // Without a name the id alone decides, by its last digit with the sign dropped. In C++ -13 %
    // 10 is -3, so the sign has to be removed for -13 to land on 3.
    EXPECT_EQ(common::avatarIndex(3, QString()), 3);
    EXPECT_EQ(common::avatarIndex(-13, QString()), 3);
}

// --- controls -----------------------------------------------------------------

TEST_F(CommonTest, CountBadge)
{
    CountBadge badge(0, &window);
    // With nothing to count the badge asks for no room, so a layout closes up around it; a
    // negative count has no label either.
    EXPECT_EQ(badge.sizeHint(), QSize(0, 0));
    EXPECT_EQ(CountBadge::label(0), QString());
    EXPECT_EQ(CountBadge::label(-3), QString());
    EXPECT_EQ(CountBadge::label(99), QStringLiteral("99"));
    EXPECT_EQ(CountBadge::label(100), QStringLiteral("99+"));
    // One digit keeps the badge as wide as it is high, 20 by 20. At 100 the label becomes "99+"
    // and only the width grows.
    badge.setCount(5);
    EXPECT_EQ(badge.sizeHint(), QSize(20, 20));
    badge.setCount(100);
    EXPECT_GT(badge.sizeHint().width(), 20);
    EXPECT_EQ(badge.sizeHint().height(), 20);
}

TEST_F(CommonTest, CountryFlag)
{
    // A code that is not two letters long takes no room at all, unlike the well-formed but unknown
    // "zz" below, which still shows something and is read out as "ZZ".
    EXPECT_EQ(CountryFlag("d", 20).sizeHint(), QSize(0, 0));
    EXPECT_EQ(CountryFlag("deu", 20).sizeHint(), QSize(0, 0));
    CountryFlag de("de", 20);
    EXPECT_TRUE(de.hasFlag());
    EXPECT_EQ(de.sizeHint(), QSize(24, 18));
    EXPECT_EQ(de.toolTip(), QStringLiteral("DE"));
    CountryFlag zz("zz", 20);
    EXPECT_FALSE(zz.hasFlag());
    EXPECT_GT(zz.sizeHint().width(), 0);
    EXPECT_EQ(zz.accessibleName(), QStringLiteral("ZZ"));
}

TEST_F(CommonTest, RoomAvatarNeverCutsACharacterInHalf)
{
    // The limit is four UTF-16 units, not four characters. "abc" and an emoji make five units, and
    // a cut after the fourth would leave half a surrogate pair, so the emoji goes as a whole;
    // three emoji make six units, and two of them fill the four exactly.
    EXPECT_EQ(RoomAvatar::shortLabel("1234567"), QStringLiteral("1234"));
    EXPECT_EQ(RoomAvatar::shortLabel("101"), QStringLiteral("101"));
    EXPECT_EQ(RoomAvatar::shortLabel(QString::fromUtf8("abc😀")), QStringLiteral("abc"));
    EXPECT_EQ(RoomAvatar::shortLabel(QString::fromUtf8("😀😀😀")), QString::fromUtf8("😀😀"));
}

TEST_F(CommonTest, AvatarShowsInitialsOrAPersonWithoutAName)
{
    Avatar a(QStringLiteral("Anna Maria"), std::nullopt, 3, 40, &window);
    EXPECT_EQ(a.initialsText(), QStringLiteral("AM"));
    EXPECT_EQ(a.size(), QSize(40, 40));
    EXPECT_FALSE(a.hasImage());
    Avatar none(std::nullopt, std::nullopt, 3, 40, &window);
    EXPECT_EQ(none.initialsText(), QString());
    // Without a name the disc takes its colour from the id, as avatarIndex does for an empty name:
    // id 3, palette entry 3.
    EXPECT_EQ(none.discColor(), common::avatarPalette()[3]);
}

TEST_F(CommonTest, PillTakesThePrimaryColourByDefault)
{
    Pill p("New", std::nullopt, {}, &window);
    EXPECT_EQ(p.color(), ThemeX::cs().primary);
    Pill q("Done", ThemeX::cc().positive, "check", &window);
    EXPECT_EQ(q.color(), ThemeX::cc().positive);
    EXPECT_GT(q.sizeHint().width(), p.sizeHint().width());
}

TEST_F(CommonTest, APillCutToFitCarriesItsFullTextAsTooltip)
{
    const QString text = QStringLiteral("Nicht stören bis morgen früh");
    // The icon takes part of the width, so the point where the text no longer fits is checked with
    // and without one.
    for (const QString& icon : {QString(), QStringLiteral("check")}) {
        SCOPED_TRACE(icon.toStdString());
        Pill pill(text, std::nullopt, icon, &window);
        pill.show();
        // The size hint is exactly enough for the whole text: nothing is cut there, and 12 px less
        // must cut it. The tooltip comes and goes with the cut, so a text that is fully readable
        // is not repeated in one.
        pill.resize(pill.sizeHint());
        EXPECT_FALSE(pill.isCut());
        EXPECT_TRUE(pill.toolTip().isEmpty());
        pill.resize(pill.sizeHint().width() - 12, pill.sizeHint().height());
        EXPECT_TRUE(pill.isCut());
        EXPECT_EQ(pill.toolTip(), text);
        // A shorter text fits the same width again.
        pill.setText(QStringLiteral("Frei"));
        EXPECT_FALSE(pill.isCut());
        EXPECT_TRUE(pill.toolTip().isEmpty());
    }
}

TEST_F(CommonTest, DirectionGlyphsTurnRoundInARightToLeftLayout)
{
    // Arrows and chevrons swap with their opposite, glyphs without one get the "-mirrored" name,
    // and a glyph that does not point anywhere, such as the QR code, stays as it is.
    struct Case {
        const char* given;
        const char* rightToLeft;
    } cases[] = {{"arrow_back", "arrow_forward"},
                 {"arrow_forward", "arrow_back"},
                 {"chevron_right", "chevron_left"},
                 {"chevron_left", "chevron_right"},
                 {"send", "send-mirrored"},
                 {"logout", "logout-mirrored"},
                 {"login", "login-mirrored"},
                 {"qr_code_2", "qr_code_2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        const QString given = QString::fromLatin1(c.given);
        EXPECT_EQ(icons::forDirection(given, Qt::LeftToRight), given);
        EXPECT_EQ(icons::forDirection(given, Qt::RightToLeft), QString::fromLatin1(c.rightToLeft));
    }

    // Views and buttons made before they have a place (left to right) turn
    // round when they are put into a right-to-left window, and back again.
    auto* chevron = new IconView(QStringLiteral("chevron_right"), 20);
    auto* back = new IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"));
    // Kept from before the button has a parent, as the left-to-right picture that the later ones
    // are compared with.
    const QImage ltrBack = back->icon().pixmap(22).toImage();
    window.setLayoutDirection(Qt::RightToLeft);
    auto* row = new QHBoxLayout(&window);
    row->addWidget(chevron);
    row->addWidget(back);
    EXPECT_EQ(chevron->shownIcon(), QStringLiteral("chevron_left"));
    // The name asked for is kept apart from the one drawn. Each turn starts from the former, which
    // is why the way back ends at chevron_right again.
    EXPECT_EQ(chevron->icon(), QStringLiteral("chevron_right"));
    EXPECT_EQ(back->shownGlyph(), QStringLiteral("arrow_forward"));
    EXPECT_NE(back->icon().pixmap(22).toImage(), ltrBack);
    window.setLayoutDirection(Qt::LeftToRight);
    EXPECT_EQ(chevron->shownIcon(), QStringLiteral("chevron_right"));
    EXPECT_EQ(back->shownGlyph(), QStringLiteral("arrow_back"));
    EXPECT_EQ(back->icon().pixmap(22).toImage(), ltrBack);
}

// A glyph with no counterpart (the paper plane of send, the door of log out)
// is drawn as the mirror image of itself, on buttons that follow the
// direction of the window they are put into.
TEST_F(CommonTest, GlyphsWithoutACounterpartAreDrawnMirroredRightToLeft)
{
    for (const char* name : {"send", "logout"}) {
        SCOPED_TRACE(name);
        const QString glyph = QString::fromLatin1(name);
        const QImage drawn = icons::pixmap(glyph, Qt::black, 24).toImage();
        const QString turned = icons::forDirection(glyph, Qt::RightToLeft);
        EXPECT_TRUE(icons::exists(turned));
        // A glyph equal to its own mirror image would pass the next check even if nothing were
        // turned.
        EXPECT_NE(drawn, drawn.mirrored(true, false)) << "the glyph is symmetric: the check shows nothing";
        EXPECT_EQ(icons::pixmap(turned, Qt::black, 24).toImage(), drawn.mirrored(true, false));
    }

    // Made without a parent, hence left to right; adding it to the layout hands it to the window,
    // which brings the direction with it and deletes it in the end.
    auto* send = new QPushButton();
    icons::setDirectionalIcon(send, QStringLiteral("send"), Qt::black, 20);
    const QImage ltr = send->icon().pixmap(20).toImage();
    window.setLayoutDirection(Qt::RightToLeft);
    auto* row = new QHBoxLayout(&window);
    row->addWidget(send);
    EXPECT_EQ(send->icon().pixmap(20).toImage(), ltr.mirrored(true, false));
    // Another colour replaces the glyph, still following the direction.
    icons::setDirectionalIcon(send, QStringLiteral("send"), Qt::red, 20);
    EXPECT_EQ(send->icon().pixmap(20).toImage(),
              icons::pixmap(QStringLiteral("send-mirrored"), Qt::red, 20).toImage());
    // Anything left over from the first, black setting would show up at this turn, as it would
    // paint its own colour over the red one.
    window.setLayoutDirection(Qt::LeftToRight);
    EXPECT_EQ(send->icon().pixmap(20).toImage(), icons::pixmap(QStringLiteral("send"), Qt::red, 20).toImage());
}

// Asking for a glyph that is not bundled is an answer (none), not a warning:
// a fallback list tries names before the one it finds.
TEST_F(CommonTest, AGlyphThatIsNotBundledIsNoneWithoutAWarning)
{
    // The capture has to be in place before the first probe, as a warning written earlier would be
    // missed.
    test::LogCapture log;
    // The order of the list decides: the first name has no glyph, the second has, and the third is
    // not reached although it comes later in the same list.
    EXPECT_EQ(icons::firstOf({"add_photo_alternate", "image", "add"}), QStringLiteral("image"));
    // A name nothing else asks for: no earlier probe has answered it already.
    const QString missing = QStringLiteral("glyph_nobody_bundled");
    EXPECT_FALSE(icons::exists(missing));
    EXPECT_TRUE(icons::pixmap(missing, Qt::black, 24).isNull());
    EXPECT_TRUE(icons::icon(missing, Qt::black, 24).isNull());
    // The counter-check: a bundled name does give a picture, so the empty results above come from
    // the missing glyph and not from the drawing.
    EXPECT_FALSE(icons::pixmap(QStringLiteral("image"), Qt::black, 24).isNull());
    EXPECT_FALSE(log.contains(QStringLiteral("Cannot open"))) << log.lines.join(QLatin1Char('\n')).toStdString();
}

// Capitals of section titles: Greek ones lose their tonos and keep their
// dialytika; every other script keeps its accents.
TEST(Capitals, GreekCapitalsCarryNoTonos)
{
    // The rule goes by letter, not by text: in "Café · Ωραία θέα" the É keeps its accent while the
    // Greek letters lose theirs. In "Προϊόντα" the ϊ keeps its two dots and the ό next to it
    // becomes a bare Ο. A final ς turns into the ordinary Σ.
    struct Case {
        const char* text;
        const char* capitals;
    } cases[] = {{"Συσκευές", "ΣΥΣΚΕΥΕΣ"},
                 {"Σχετικά", "ΣΧΕΤΙΚΑ"},
                 {"Προϊόντα", "ΠΡΟΪΟΝΤΑ"},
                 {"διϋλιστήριο", "ΔΙΫΛΙΣΤΗΡΙΟ"},
                 {"Ágyak és szobák", "ÁGYAK ÉS SZOBÁK"},
                 {"Устройства", "УСТРОЙСТВА"},
                 {"Café · Ωραία θέα", "CAFÉ · ΩΡΑΙΑ ΘΕΑ"},
                 {"Garden", "GARDEN"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ui::capitals(QString::fromUtf8(c.text)), QString::fromUtf8(c.capitals));
    }
}

TEST_F(CommonTest, CopyButtonKeepsTheTickTwoSecondsAfterTheLastPress)
{
    // Installed before the button exists, so that the two seconds of the tick are counted on this
    // clock.
    platform::ScopedFakeClock clock;
    CopyButton button("ROOM-101", std::nullopt, &window);
    button.show();
    EXPECT_EQ(button.toolTip(), QStringLiteral("copy"));
    button.click();
    EXPECT_TRUE(button.isCopied());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ROOM-101"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("copied"));
    // The second press comes at 1000 ms and starts the two seconds anew. The tick of the first
    // alone would end at 2000; now it still stands at 2999 and goes at 3000.
    clock.clock.advance(1000);
    button.click();
    clock.clock.advance(1999);
    EXPECT_TRUE(button.isCopied());
    clock.clock.advance(1);
    EXPECT_FALSE(button.isCopied());
    EXPECT_EQ(button.toolTip(), QStringLiteral("copy"));

    // With a label of its own the button reports the copy in its text, where the one without a
    // label uses the tooltip.
    CopyButton labelled("x", QStringLiteral("Copy code"), &window);
    EXPECT_EQ(labelled.text(), QStringLiteral("Copy code"));
    labelled.click();
    EXPECT_EQ(labelled.text(), QStringLiteral("copied"));
}

// --- links --------------------------------------------------------------------------

TEST_F(CommonTest, SafeLaunchTellsWhenALinkCannotBeOpened)
{
    ui::SnackHost* host = ui::SnackHost::install(&window);
    QStringList asked;
    bool answer = false;
    common::setLinkOpener([&](QString address) -> QCoro::Task<bool> {
        asked << address;
        co_return answer;
    });
    test::await(common::safeLaunch(&window, "https://example.org/terms"));
    EXPECT_EQ(asked, QStringList{"https://example.org/terms"});
    EXPECT_TRUE(host->isShowing());
    EXPECT_EQ(host->currentText(), QStringLiteral("Text of err_link_open"));
    EXPECT_TRUE(host->currentIsError());
    // The bar of the refusal would otherwise still be up and spoil the check that a link that
    // opens shows none.
    host->dismiss();
    answer = true;
    test::await(common::safeLaunch(&window, "mailto:desk@hotel.example"));
    EXPECT_FALSE(host->isShowing());
    // Without a stand-in the link service itself refuses what could run something.
    common::setLinkOpener({});
    test::await(common::safeLaunch(&window, "javascript:alert(1)"));
    EXPECT_TRUE(host->isShowing());
}

TEST_F(CommonTest, SafeLaunchSaysNothingWhenItsViewIsGone)
{
    ui::SnackHost* host = ui::SnackHost::install(&window);
    // Holds the opener back until the test completes it, which leaves time to delete the view
    // while the launch is still waiting. It is declared before the task, as the opener refers to
    // it.
    ui::Completion<bool> answer;
    common::setLinkOpener([&](QString) -> QCoro::Task<bool> { co_return co_await answer; });
    auto* view = new QLabel(&window);
    QCoro::Task<void> launching = common::safeLaunch(view, "https://example.org");
    delete view;
    // A refusal would normally bring up the error. The host is on the window, which is still
    // there, so the silence can only come from the view being gone.
    answer.complete(false);
    test::await(std::move(launching));
    EXPECT_FALSE(host->isShowing());
    // The opener refers to the local answer and would outlive it, so it is taken out before the
    // test ends.
    common::setLinkOpener({});
}

// --- snack bars --------------------------------------------------------------------

TEST_F(CommonTest, SnackWithoutAHostDoesNothing)
{
    // Has no parent, so there is no window above it on which a host could be found.
    QLabel lonely;
    common::showSnack(&lonely, "Saved"); // must not crash or show anything
    EXPECT_EQ(ui::SnackHost::of(&lonely), nullptr);
}

TEST_F(CommonTest, SnackReplacesTheOneOnShowAndKeepsItsTime)
{
    platform::ScopedFakeClock clock;
    ui::SnackHost* host = ui::SnackHost::install(&window);
    // Installing is repeatable: a window has one host, and a second call hands back the first.
    EXPECT_EQ(ui::SnackHost::install(&window), host);
    QLabel child(&window);

    common::showSnack(&child, "Saved");
    ASSERT_TRUE(host->isShowing());
    EXPECT_EQ(host->currentText(), QStringLiteral("Saved"));
    EXPECT_FALSE(host->currentIsError());
    // A plain message stays for 2200 ms: still there after 2199, gone one later.
    clock.clock.advance(2199);
    EXPECT_TRUE(host->isShowing());
    clock.clock.advance(1);
    EXPECT_FALSE(host->isShowing());

    common::showSnack(&child, "First");
    // Leaves the first bar 200 ms to live. If its timer were not dropped with it, it would take
    // down the error that replaces it.
    clock.clock.advance(2000);
    common::showSnack(&child, "Failed to save", true);
    // One bar at a time: the new one replaced the old at once.
    EXPECT_EQ(window.findChildren<ui::SnackBar*>().size(), 1);
    EXPECT_EQ(host->currentText(), QStringLiteral("Failed to save"));
    EXPECT_TRUE(host->currentIsError());
    clock.clock.advance(3999); // the error keeps its own 4 s, not the rest of the first
    EXPECT_TRUE(host->isShowing());
    clock.clock.advance(1);
    EXPECT_FALSE(host->isShowing());
}

TEST_F(CommonTest, SnackShowsServerTextAsPlainText)
{
    ui::SnackHost* host = ui::SnackHost::install(&window);
    host->show("<b>bold</b><img src=\"file:///etc/passwd\">", true);
    auto* label = host->currentBar()->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    // A QLabel left at its default guesses the format and would treat these tags as rich text,
    // loading the picture too; the server's words must appear as they were sent.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

// --- confirm ---------------------------------------------------------------------

QPushButton* buttonOf(QWidget& window, const char* name)
{
    // Searches all levels below the window by object name and gives null when there is no such
    // button, so the callers use it only while the dialog is open.
    return window.findChild<QPushButton*>(QString::fromLatin1(name));
}

TEST_F(CommonTest, ConfirmAnswersTrueOnlyForItsAction)
{
    // Escape and the click go to the modal frame itself. The point (5, 5) is outside the card,
    // because a dialog keeps 24 px away from every edge of the window.
    struct Case {
        const char* name;
        std::function<void(QWidget&)> act;
        bool expected;
    } cases[] = {
        {"action", [](QWidget& w) { buttonOf(w, "confirmOk")->click(); }, true},
        {"cancel", [](QWidget& w) { buttonOf(w, "confirmCancel")->click(); }, false},
        {"escape", [](QWidget& w) { QTest::keyClick(ui::ModalFrame::openOn(&w).front(), Qt::Key_Escape); }, false},
        {"outside", [](QWidget& w) { QTest::mouseClick(ui::ModalFrame::openOn(&w).front(), Qt::LeftButton, {}, QPoint(5, 5)); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QCoro::Task<bool> answer = common::confirm(&window, "Sign out", "Sign out?", QStringLiteral("You can sign in again."), true);
        // A QCoro task runs at once up to its first wait, so the dialog is already open here
        // without a turn of the event loop.
        ASSERT_EQ(ui::ModalFrame::openOn(&window).size(), 1u);
        EXPECT_EQ(buttonOf(window, "confirmOk")->property("tvKind").toByteArray(), QByteArray("danger"));
        c.act(window);
        EXPECT_EQ(test::await(std::move(answer)), c.expected);
        // The answer may arrive before the frame is gone. The next round counts the open frames
        // and finds its buttons by name, so it must not meet those of this one.
        EXPECT_TRUE(test::waitUntil([&] { return ui::ModalFrame::openOn(&window).empty(); }));
    }
}

TEST_F(CommonTest, ConfirmAnswersFalseWhenItsWindowGoesAway)
{
    // A window of its own, since it is deleted with the question still open. The waiting caller
    // must then get an answer, and a dialog that was never answered counts as a no.
    auto* other = new QWidget();
    other->resize(400, 300);
    other->show();
    QCoro::Task<bool> answer = common::confirm(other, "Delete", "Delete the room?");
    delete other;
    EXPECT_FALSE(test::await(std::move(answer)));
}

TEST_F(CommonTest, ADialogKeepsToItsHeightCapAndToTheWindow)
{
    // The card gets the smaller of its cap, 620 by 760, and the window less 48 px in each
    // direction. The short window leaves 640 - 48 = 592 of height, the narrow one 500 - 48 = 452
    // of width.
    struct Case {
        const char* name;
        QSize window;
        QSize expected;
    };
    // A window's margin of 24 px holds on every side before any cap.
    for (const Case& c : {Case{"tall_window", {1200, 1000}, {620, 760}}, Case{"short_window", {900, 640}, {620, 592}},
                          Case{"narrow_window", {500, 1000}, {452, 760}}}) {
        SCOPED_TRACE(c.name);
        window.resize(c.window);
        // Content of 2000 px is higher than any of these windows, so the limits decide the height
        // and not the content.
        auto* tall = new QWidget();
        (new QVBoxLayout(tall))->addSpacing(2000);
        ui::ModalFrame* frame = ui::ModalFrame::open(&window, tall, ui::ModalFrame::Kind::Dialog, QSize(620, 760));
        EXPECT_EQ(frame->card()->size(), c.expected);
        frame->finish();
        test::spin(5);
    }
}

// --- page stack and sheets --------------------------------------------------------------

TEST_F(CommonTest, PagesReturnTheirResult)
{
    auto* root = new QLabel("root");
    ui::Navigator nav(root, &window);
    nav.resize(window.size());
    nav.show();
    auto* page = new ui::Page();
    // The task stays open as long as the page does and carries the value given to finish().
    QCoro::Task<QVariant> result = nav.push(page);
    EXPECT_EQ(nav.top(), page);
    EXPECT_EQ(ui::Navigator::of(page), &nav);
    page->finish(true);
    EXPECT_EQ(test::await(std::move(result)), QVariant(true));
    // The root is not counted as a page: with nothing pushed there is no top and the depth is 0.
    EXPECT_EQ(nav.top(), nullptr);
    EXPECT_EQ(nav.depth(), 0);
}

TEST_F(CommonTest, APageMayHoldTheUsersBackButNotACloseFromCode)
{
    auto* root = new QLabel("root");
    ui::Navigator nav(root, &window);
    auto* page = new ui::Page();
    bool dirty = true;
    // Reads the flag each time it is asked, so clearing dirty below is enough to let the page go.
    page->setLeaveGuard([&] { return !dirty; });
    QCoro::Task<QVariant> result = nav.push(page);
    // The return value tells whether the page was left. Both back() and the page's own
    // requestBack() ask the guard.
    EXPECT_FALSE(nav.back());
    page->requestBack();
    EXPECT_EQ(nav.top(), page);
    dirty = false;
    EXPECT_TRUE(nav.back());
    // Going back leaves an invalid QVariant, which a caller can tell from any value handed to
    // finish().
    EXPECT_FALSE(test::await(std::move(result)).isValid());

    auto* second = new ui::Page();
    second->setLeaveGuard([] { return false; });
    QCoro::Task<QVariant> saved = nav.push(second);
    second->finish(QStringLiteral("saved")); // a save closes the page whatever the guard says
    EXPECT_EQ(test::await(std::move(saved)), QVariant(QStringLiteral("saved")));
}

TEST_F(CommonTest, PagesOfATornDownStackAnswerWithNothing)
{
    auto* nav = new ui::Navigator(new QLabel("root"), &window);
    QCoro::Task<QVariant> a = nav->push(new ui::Page());
    QCoro::Task<QVariant> b = nav->push(new ui::Page());
    // Closes both pages at once, and each waiting caller still gets its own, empty answer.
    nav->popToRoot();
    EXPECT_EQ(nav->depth(), 0);
    EXPECT_FALSE(test::await(std::move(a)).isValid());
    EXPECT_FALSE(test::await(std::move(b)).isValid());
    QCoro::Task<QVariant> c = nav->push(new ui::Page());
    // Destroying the stack must also settle the task of an open page; otherwise the await after it
    // would never return.
    delete nav;
    EXPECT_FALSE(test::await(std::move(c)).isValid());
}

TEST_F(CommonTest, APageThatIsNotOpaqueLiesOverTheCurrentOneAndFadesInAndOut)
{
    // Switches the animations off in its destructor, so they do not stay on for later tests even
    // when an ASSERT leaves this one early. Declared before the navigator, it also outlives it.
    struct AnimationsOn {
        AnimationsOn() { theme::setAnimationsEnabled(true); }
        ~AnimationsOn() { theme::setAnimationsEnabled(false); }
    } animations;
    ui::Navigator nav(new QLabel("root"), &window);
    nav.resize(window.size());
    nav.show();
    auto* beneath = new ui::Page();
    nav.open(beneath);
    auto* over = new ui::Page();
    // Set before the page is opened, as opening is when the navigator decides whether the page
    // beneath stays on show.
    over->setOpaque(false);
    nav.open(over);
    EXPECT_EQ(nav.top(), over);
    EXPECT_TRUE(beneath->isVisible()) << "the page beneath stays on show";
    EXPECT_TRUE(over->isVisible());
    EXPECT_FALSE(over->autoFillBackground());
    EXPECT_EQ(over->geometry(), nav.rect());
    auto* fading = qobject_cast<QGraphicsOpacityEffect*>(over->graphicsEffect());
    ASSERT_NE(fading, nullptr) << "it fades in";
    // Checked before the event loop runs again, so the fade has only begun. At its end the effect
    // is removed altogether, which is what the wait below looks for.
    EXPECT_LT(fading->opacity(), 1.0);
    ASSERT_TRUE(test::waitUntil([&] { return over->graphicsEffect() == nullptr; }));
    nav.resize(500, 400);
    EXPECT_EQ(over->geometry(), nav.rect());

    // Closed, it fades out over the page beneath, which takes the clicks at once.
    QPointer<ui::Page> gone(over);
    over->finish();
    // The stack moves on at once, while the closed page lives a little longer just to be drawn.
    // Code that asks for the top during the fade gets the page beneath.
    EXPECT_EQ(nav.top(), beneath);
    ASSERT_FALSE(gone.isNull());
    EXPECT_TRUE(gone->isVisible());
    EXPECT_TRUE(gone->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_NE(qobject_cast<QGraphicsOpacityEffect*>(gone->graphicsEffect()), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return gone.isNull(); }));

    // An opaque page opened over one that is not hides it until it closes.
    auto* veil = new ui::Page();
    veil->setOpaque(false);
    nav.open(veil);
    auto* cover = new ui::Page();
    nav.open(cover);
    EXPECT_FALSE(veil->isVisible());
    cover->finish();
    EXPECT_EQ(nav.top(), veil);
    EXPECT_TRUE(veil->isVisible());
}

TEST_F(CommonTest, TheRootNavigatorIsTheOutermost)
{
    auto* outer = new ui::Navigator(new QWidget(), &window);
    // Sits inside the root of the outer one, so going up from its content meets two navigators:
    // of() stops at the nearest, rootOf() goes on to the last. The window is above both and has
    // none.
    auto* inner = new ui::Navigator(new QLabel("inner"), outer->root());
    EXPECT_EQ(ui::Navigator::of(inner->root()), inner);
    EXPECT_EQ(ui::Navigator::rootOf(inner->root()), outer);
    EXPECT_EQ(ui::Navigator::rootOf(&window), nullptr);
}

TEST_F(CommonTest, ActionSheetAnswersWithTheCodeOrNothing)
{
    QCoro::Task<QString> chosen = ui::showActionSheet(
        &window, {{"done", "Mark done", "check"}, {"delete", "Delete", "delete", true}}, "Request 12");
    // A row is found by "sheetAction_" and its code, and that code, not the text on show, is the
    // answer.
    auto* row = window.findChild<QAbstractButton*>("sheetAction_delete");
    ASSERT_NE(row, nullptr);
    row->click();
    EXPECT_EQ(test::await(std::move(chosen)), QStringLiteral("delete"));

    QCoro::Task<QString> dismissed = ui::showActionSheet(&window, {{"done", "Mark done", "check"}});
    QTest::keyClick(ui::ModalFrame::openOn(&window).front(), Qt::Key_Escape);
    // Leaving the sheet gives an empty string, so an action with an empty code could not be told
    // from no choice by this comparison.
    EXPECT_EQ(test::await(std::move(dismissed)), QString());
}

} // namespace
