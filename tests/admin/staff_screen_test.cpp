// The staff page against the sample hotel: the rows, a member's actions
// (edit, new password, linking key, switching off and on, deleting), the
// add dialog and its rules, the one-time dialog (also after the page was
// left, never in the log, copied as a secret), the owner's rows, the two
// switches, and the bot's link.
#include "staff_fixture.h"

#include "l10n/l10n.h"
#include "log_capture.h"
#include "ui/widgets/choice_field.h"
#include "ui/widgets/common.h"
#include "ui/widgets/copy_button.h"
#include "ui/widgets/pill.h"
#include "ui/widgets/section_page.h"
#include "ui/widgets/switch.h"
#include "ui/widgets/text_field.h"
#include "ui/widgets/text_view.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>

namespace stafftest {
namespace {

using shelltest::englishText;

// Adds to the staff fixture what these tests need to read the list as text and to work the add and
// edit dialog as a user would. The tests call open() first, since the screen pointer is null until
// then, and afterwards compare the page, the requests the server saw and the hotel's own data.
class StaffScreenTest : public StaffTest {
protected:
    void SetUp() override { shelltest::loadTexts(); }

    // The names of the member rows, and which show the "off" pill.
    QStringList rowNames() const
    {
        QStringList out;
        // A row counts as off when it holds a Pill, so another pill in a row would make its member
        // read as off here.
        for (QAbstractButton* row : screen->memberRows())
            out << row->accessibleName() + (row->findChild<Pill*>() ? QStringLiteral(" (off)") : QString());
        return out;
    }
    // Fills the open add or edit dialog and presses its button.
    void fillDialog(const QString& name, std::optional<int> roleIndex, std::optional<QString> lang, bool settle = true)
    {
        // The dialog has to be open already; the check stops the helper, not the calling test.
        QWidget* dialog = openContent("staffDialog");
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<TextField*>(QStringLiteral("staffName"))->edit()->setText(name);
        // As the user picks: the field acts on the pick itself.
        const auto pick = [](QComboBox* combo, int index) {
            // QComboBox emits activated() for a user's choice and not for setCurrentIndex(), so
            // the helper emits it itself.
            combo->setCurrentIndex(index);
            emit combo->activated(index);
        };
        // The index is a position in the role list, not a role id: index 3 is sent as role 5 in
        // the adding test. With nullopt the field is left alone, which editing needs because its
        // dialog has no role field.
        if (roleIndex)
            pick(dialog->findChild<ChoiceField*>(QStringLiteral("staffRole"))->combo(), *roleIndex);
        if (lang)
            pick(dialog->findChild<ChoiceField*>(QStringLiteral("staffLanguage"))->combo(),
                 int(L10n::codes().indexOf(*lang)));
        dialog->findChild<QPushButton*>(QStringLiteral("staffDialogOk"))->click();
        // A caller whose request gets no answer yet passes false, as settled() would wait for that
        // answer and fail.
        if (settle) {
            ASSERT_TRUE(settled());
        }
    }
};

TEST_F(StaffScreenTest, TheRowsShowRoleAndLanguageAndMembersWhoAreOffMuted)
{
    open();
    // The owner is not among the rows, although the hotel's staff list holds her as well. The
    // order is compared too, and Marco, the one member who is off, comes last.
    EXPECT_EQ(rowNames(), (QStringList{"Ravi Reception", "Kim Kitchen", "Nadia Nights", "Bruno Bar",
                                       "Hana Housekeeping", "Marco Maintenance (off)"}));
    QAbstractButton* marco = screen->memberRows().last();
    EXPECT_EQ(marco->findChild<TextView*>(QStringLiteral("staffMemberDetail"))->text(),
              QString::fromUtf8("Maintenance \u00B7 Italiano"));
    EXPECT_EQ(marco->findChild<Pill*>()->text(), englishText(QStringLiteral("off")));
    // The hint names the owner's sign-in address, filled in for the placeholder, so the raw text
    // of the catalogue would not match.
    const QString hint = englishText(QStringLiteral("staff_login_hint"))
                             .replace(QStringLiteral("{email}"), QStringLiteral("owner@seaside.example"));
    EXPECT_TRUE(shelltest::visibleTexts(screen).contains(hint));
    EXPECT_EQ(screen->botButton()->text(), QStringLiteral("@tavio_bot"));
    EXPECT_TRUE(screen->receptionCopySwitch()->isChecked());
    EXPECT_TRUE(screen->dailyReportSwitch()->isChecked());
}

TEST_F(StaffScreenTest, AHotelWithoutStaffSaysSo)
{
    // The owner (role 1) has to stay, as the session is hers. The others are removed before
    // open(), whose first load reads the list.
    std::erase_if(hotel.staffList(), [](const sample::Staff& s) { return s.roleId != 1; });
    open();
    EXPECT_TRUE(screen->memberRows().isEmpty());
    EXPECT_TRUE(shelltest::visibleTexts(screen).contains(englishText(QStringLiteral("staff_empty"))));
}

TEST_F(StaffScreenTest, TheSheetSwitchesAMemberOffAndOnAndTheListFollows)
{
    open();
    chooseAction(QStringLiteral("Ravi Reception"), QStringLiteral("toggle"));
    ASSERT_EQ(sent(QStringLiteral("toggle-receptionist")).size(), 1u);
    // The request carries the status wanted, not a bare "toggle": 2 switches a member off and 1,
    // in the second round below, on again.
    EXPECT_EQ(sent(QStringLiteral("toggle-receptionist"))[0], Json({{"op", "toggle-receptionist"}, {"id", 2}, {"status", 2}}));
    EXPECT_FALSE(member(QStringLiteral("Ravi Reception"))->on);
    // The row is read after the sheet's request has settled, so this also shows that the list was
    // renewed without a visit to the page.
    EXPECT_EQ(rowNames().first(), QStringLiteral("Ravi Reception (off)"));

    chooseAction(QStringLiteral("Ravi Reception"), QStringLiteral("toggle"));
    ASSERT_EQ(sent(QStringLiteral("toggle-receptionist")).size(), 2u);
    EXPECT_EQ(sent(QStringLiteral("toggle-receptionist"))[1]["status"], 1);
    EXPECT_TRUE(member(QStringLiteral("Ravi Reception"))->on);
    EXPECT_EQ(rowNames().first(), QStringLiteral("Ravi Reception"));
}

TEST_F(StaffScreenTest, TheSheetShowsTheMemberAndWhetherItIsOn)
{
    open();
    const sample::Staff* marco = member(QStringLiteral("Marco Maintenance"));
    // actions() waits for a choice from the sheet, so it is spawned: awaiting it here would keep
    // the test from ever looking at the sheet.
    async::spawn(screen->actions(marco->id), QStringLiteral("test actions"));
    ASSERT_TRUE(test::waitUntil([&] { return openContent("actionSheet") != nullptr; }));
    QWidget* sheet = openContent("actionSheet");
    const QStringList texts = shelltest::visibleTexts(sheet);
    EXPECT_TRUE(texts.contains(QStringLiteral("Marco Maintenance")));
    auto* toggle = sheet->findChild<QAbstractButton*>(QStringLiteral("sheetAction_toggle"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(sheet->findChild<ui::Switch*>(QStringLiteral("sheetSwitch_toggle"))->isChecked());
    // Closing the sheet without a choice must end the action with nothing sent.
    openFrame()->dismiss();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(sent(QStringLiteral("toggle-receptionist")).empty());
}

TEST_F(StaffScreenTest, ARefusedOperationTellsTheServersWordsAndReloadsNothing)
{
    open();
    // Counted after open(), so that the page's first load is not taken for a reload.
    const int loads = server.countFor(QStringLiteral("staff"));
    // The script covers one request. The first delete gets this refusal, and the second reaches
    // the sample hotel, which really removes the member.
    server.script(QStringLiteral("cabinet"),
                  test::Answer::json({{"status", "error"}, {"message", "The member is on shift."}}));
    chooseAction(QStringLiteral("Kim Kitchen"), QStringLiteral("delete"));
    answerConfirm(true);
    EXPECT_EQ(snackText(), QStringLiteral("The member is on shift."));
    // A refusal changes nothing on the server, so there is no new request for the list; the
    // accepted delete below brings exactly one.
    EXPECT_EQ(server.countFor(QStringLiteral("staff")), loads);
    EXPECT_NE(member(QStringLiteral("Kim Kitchen")), nullptr);

    // Accepted: gone from the server and the list.
    chooseAction(QStringLiteral("Kim Kitchen"), QStringLiteral("delete"));
    answerConfirm(true);
    EXPECT_EQ(member(QStringLiteral("Kim Kitchen")), nullptr);
    EXPECT_FALSE(rowNames().contains(QStringLiteral("Kim Kitchen")));
    EXPECT_EQ(server.countFor(QStringLiteral("staff")), loads + 1);
}

TEST_F(StaffScreenTest, EditingSendsTheTrimmedNameAndTheLanguageButNoRole)
{
    open();
    chooseAction(QStringLiteral("Bruno Bar"), QStringLiteral("edit"));
    QWidget* dialog = openContent("staffDialog");
    ASSERT_NE(dialog, nullptr);
    // A member's role is fixed once added, so the edit dialog has no field for it. The request
    // below has no "rec_role", and the hotel still holds role 4 afterwards.
    EXPECT_EQ(dialog->findChild<ChoiceField*>(QStringLiteral("staffRole")), nullptr);
    EXPECT_EQ(dialog->findChild<ChoiceField*>(QStringLiteral("staffLanguage"))->shownValue(), QStringLiteral("pt"));
    EXPECT_EQ(dialog->findChild<TextField*>(QStringLiteral("staffName"))->text(), QStringLiteral("Bruno Bar"));
    fillDialog(QStringLiteral("  Bruno Barista "), std::nullopt, QStringLiteral("es"));
    ASSERT_EQ(sent(QStringLiteral("update-receptionist")).size(), 1u);
    // The whole object is compared, so a role or any other extra field in the request would fail
    // here, as would the blanks typed around the name.
    EXPECT_EQ(sent(QStringLiteral("update-receptionist"))[0],
              Json({{"op", "update-receptionist"}, {"id", 5}, {"name", "Bruno Barista"}, {"rec_lang", "es"}}));
    EXPECT_TRUE(rowNames().contains(QStringLiteral("Bruno Barista")));
    EXPECT_EQ(member(QStringLiteral("Bruno Barista"))->roleId, 4);
}

TEST_F(StaffScreenTest, TheDialogStaysOpenForANameOfBlanksAndStartsAtAKnownLanguage)
{
    open();
    struct Case {
        const char* name;
        const char* lang;
        bool add;
        const char* typed;
        // nullopt marks a name the dialog refuses, such as three blanks or a tab. A result holds
        // the trimmed name, role and language: "  Amal  " comes back as "Amal" with role 2, the
        // role an untouched dialog gives. The edit of "Kim" gives 2 as well, though it shows no
        // role field.
        std::optional<StaffScreen::Edited> result;
        // A language outside the known ones, here "xx" and "fil", makes the dialog start at "en".
        const char* shownLang;
    };
    const Case cases[] = {
        {"", "de", true, "   ", std::nullopt, "de"},
        {"", "xx", true, "\t", std::nullopt, "en"},
        {"Kim", "fil", false, "", std::nullopt, "en"},
        {"", "ar", true, "  Amal  ", StaffScreen::Edited{"Amal", 2, "ar"}, "ar"},
        {"Kim", "de", false, " Kim K. ", StaffScreen::Edited{"Kim K.", 2, "de"}, "de"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Two layers tell two things apart: the outer one is empty while the dialog is open, the
        // inner one is empty when it was cancelled.
        std::optional<std::optional<StaffScreen::Edited>> got;
        // What the coroutine needs comes as parameters, which are copied into its frame, while
        // captures would stay in the lambda object. The out pointer leads to "got", so a round
        // must not end before the dialog has answered.
        auto run = [](StaffScreen* page, QString lang, bool add, QString name,
                      std::optional<std::optional<StaffScreen::Edited>>* out) -> QCoro::Task<> {
            QCoro::Task<std::optional<StaffScreen::Edited>> ask = StaffScreen::editDialog(page, lang, add, name);
            *out = co_await std::move(ask);
        };
        async::spawn(run(screen, QString::fromLatin1(c.lang), c.add, QString::fromLatin1(c.name), &got),
                     QStringLiteral("test dialog"));
        ASSERT_TRUE(test::waitUntil([&] { return openContent("staffDialog") != nullptr; }));
        QWidget* dialog = openContent("staffDialog");
        EXPECT_EQ(dialog->findChild<ChoiceField*>(QStringLiteral("staffRole")) != nullptr, c.add);
        EXPECT_EQ(dialog->findChild<ChoiceField*>(QStringLiteral("staffLanguage"))->shownValue(),
                  QString::fromLatin1(c.shownLang));
        dialog->findChild<TextField*>(QStringLiteral("staffName"))->edit()->setText(QString::fromLatin1(c.typed));
        dialog->findChild<QPushButton*>(QStringLiteral("staffDialogOk"))->click();
        test::drainPosted();
        if (c.result) {
            ASSERT_TRUE(test::waitUntil([&] { return got.has_value(); }));
            EXPECT_EQ(*got, c.result);
        } else {
            // Still open, nothing answered; cancelling answers nothing.
            EXPECT_NE(openContent("staffDialog"), nullptr);
            EXPECT_FALSE(got.has_value());
            dialog->findChild<QPushButton*>(QStringLiteral("staffDialogCancel"))->click();
            ASSERT_TRUE(test::waitUntil([&] { return got.has_value(); }));
            EXPECT_EQ(*got, std::nullopt);
        }
        // The next round looks for "staffDialog" by name and could otherwise find this one while
        // it is closing.
        ASSERT_TRUE(test::waitUntil([&] { return openFrame() == nullptr; }));
    }
}

TEST_F(StaffScreenTest, AddingShowsTheNewPasswordAndKeyBeforeTheListComesBack)
{
    open();
    // The capture starts before the dialog opens, so it covers the whole way of the password and
    // the key, from the request to the copy.
    test::LogCapture log;
    screen->findChild<QAbstractButton*>(QStringLiteral("staffAddButton"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return openContent("staffDialog") != nullptr; }));
    // The hotel's language first.
    EXPECT_EQ(openContent("staffDialog")->findChild<ChoiceField*>(QStringLiteral("staffLanguage"))->shownValue(),
              QStringLiteral("en"));
    // The reload after adding never answers: the dialog does not wait for it.
    server.script(QStringLiteral("staff"), test::Answer::stall());
    // Index 3 picks role 5, as the request below shows. The dialog is not settled, because the
    // reload that follows the adding stays unanswered and the session never becomes quiet.
    fillDialog(QStringLiteral(" Amal Night "), 3 /* housekeeping */, QStringLiteral("ar"), false);
    ASSERT_TRUE(test::waitUntil([&] { return shownSecret().has_value(); }));
    ASSERT_EQ(sent(QStringLiteral("add-receptionist")).size(), 1u);
    EXPECT_EQ(sent(QStringLiteral("add-receptionist"))[0],
              Json({{"op", "add-receptionist"}, {"name", "Amal Night"}, {"rec_role", 5}, {"rec_lang", "ar"}}));
    // The hotel made up the password and the key while adding, so the expected values are read
    // from its record and not written in the test.
    const sample::Staff* amal = member(QStringLiteral("Amal Night"));
    ASSERT_NE(amal, nullptr);
    ASSERT_FALSE(amal->password.isEmpty());
    const QString link = StaffScreenState::deepLink(QStringLiteral("tavio_bot"), amal->tgKey);
    const Secret secret = *shownSecret();
    EXPECT_EQ(secret.title, QStringLiteral("Amal Night"));
    // The order of the rows counts: password, key, then the link made from the key. Labels and
    // values are both compared.
    EXPECT_EQ(secret.rows, (QList<StaffScreen::SecretRow>{{englishText(QStringLiteral("password")), amal->password},
                                                          {englishText(QStringLiteral("telegram_key")), amal->tgKey},
                                                          {englishText(QStringLiteral("staff_tg_link")), link}}));
    QWidget* dialog = openContent("secretDialog");
    EXPECT_TRUE(shelltest::visibleTexts(dialog).contains(englishText(QStringLiteral("secret_once_hint"))));
    // One copy button for each of the three rows; the first belongs to the password, which is what
    // the clipboard is checked for.
    EXPECT_EQ(dialog->findChildren<CopyButton*>().size(), 3);

    // Copied as a secret, so that clipboard histories leave it out.
    dialog->findChildren<CopyButton*>().first()->click();
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->text(), amal->password);
    EXPECT_EQ(copied->data(QString::fromLatin1(CopyButton::kSecretHintType)), QByteArray("secret"));

    // Neither the password nor the key went into the log.
    EXPECT_FALSE(log.contains(amal->password));
    EXPECT_FALSE(log.contains(amal->tgKey));
    // Closed, nothing of it stays behind in the window.
    closeSecret();
    // A closed dialog's widgets may still be waiting for their deletion, so posted events are
    // handled before the window is searched for leftovers.
    test::drainPosted();
    EXPECT_TRUE(window->findChildren<CopyButton*>().isEmpty());
    EXPECT_TRUE(window->findChildren<QTextEdit*>(QStringLiteral("secretValue")).isEmpty());
}

TEST_F(StaffScreenTest, ANewPasswordReachesTheOwnerAfterThePageWasLeft)
{
    open();
    test::LogCapture log;
    const int ravi = member(QStringLiteral("Ravi Reception"))->id;
    // The server takes its time: the owner leaves the page meanwhile.
    const QString fresh = QStringLiteral("Hx7-new-pass");
    // Other requests get nullopt and go on to the sample hotel. The function refers to locals of
    // this test, so it is taken off again at the end, before they go out of scope.
    server.setOverride([&](const test::Request& r) -> std::optional<test::Answer> {
        if (r.action != QLatin1String("cabinet") || r.json().value("op", std::string()) != "regen-receptionist-pw")
            return std::nullopt;
        // The hotel has the new password as soon as the request arrives, while the answer is held
        // for 3000 ms of the virtual clock. In between, the old password is gone and the owner has
        // not seen the new one.
        member(QStringLiteral("Ravi Reception"))->password = fresh;
        return test::Answer::json({{"status", "success"}, {"password", fresh.toStdString()}}).after(3000);
    });
    // Nothing is sent before the question is confirmed, so the session is quiet here and the
    // helper's settling returns with the dialog open.
    chooseAction(QStringLiteral("Ravi Reception"), QStringLiteral("pw"));
    QWidget* confirm = openContent("confirmDialog");
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(shelltest::visibleTexts(confirm).contains(englishText(QStringLiteral("new_password_confirm"))));
    // Pressed directly, since answerConfirm() would wait for the held answer.
    openFrame()->findChild<QPushButton*>("confirmOk")->click();
    // The clock may move once the server holds the answer; time passed before that would not count
    // towards its delay.
    ASSERT_TRUE(test::waitUntil([&] { return server.pendingAnswers() == 1; }));
    EXPECT_EQ(sent(QStringLiteral("regen-receptionist-pw"))[0], Json({{"op", "regen-receptionist-pw"}, {"id", ravi}}));

    screen->finish();
    // The pointer turns null when the page is really destroyed, so the answer below arrives with
    // no page left. The dialog therefore has to open over the window and not depend on the page.
    ASSERT_TRUE(test::waitUntil([&] { return screen.isNull(); }));
    EXPECT_EQ(openFrame(), nullptr);
    advance(3000);
    ASSERT_TRUE(test::waitUntil([&] { return shownSecret().has_value(); }));
    EXPECT_EQ(shownSecret()->title, QStringLiteral("Ravi Reception"));
    EXPECT_EQ(shownSecret()->rows,
              (QList<StaffScreen::SecretRow>{{englishText(QStringLiteral("password")), fresh}}));
    EXPECT_FALSE(log.contains(fresh));
    closeSecret();
    server.setOverride({});
}

TEST_F(StaffScreenTest, ASecretAskedForBeforeSigningOutIsNotShownAfterIt)
{
    open();
    // Takes every configuration operation, as this test sends just one. The held answer gives time
    // to sign out between the request and its key.
    server.setOverride([&](const test::Request& r) -> std::optional<test::Answer> {
        if (r.action != QLatin1String("cabinet"))
            return std::nullopt;
        return test::Answer::json({{"status", "success"}, {"tg_key", "K-123"}}).after(3000);
    });
    // Without settling, because the answer comes only when the clock is moved below.
    chooseAction(QStringLiteral("Kim Kitchen"), QStringLiteral("tg"), false);
    ASSERT_TRUE(test::waitUntil([&] { return server.pendingAnswers() == 1; }));
    // Signing out is complete before the clock moves, so the key arrives for a session that has
    // ended and must be dropped.
    QCoro::waitFor(state->logout());
    advance(3000);
    // Waits until a late answer would have been handled; looking for the dialog earlier would
    // prove nothing.
    ASSERT_TRUE(settled());
    EXPECT_FALSE(shownSecret().has_value());
    server.setOverride({});
}

TEST_F(StaffScreenTest, AMembersKeyComesWithItsLinkAndTheOwnersAlone)
{
    open();
    chooseAction(QStringLiteral("Kim Kitchen"), QStringLiteral("tg"));
    ASSERT_TRUE(test::waitUntil([&] { return shownSecret().has_value(); }));
    const QString key = member(QStringLiteral("Kim Kitchen"))->tgKey;
    EXPECT_EQ(shownSecret()->title, QStringLiteral("Kim Kitchen"));
    // A member's key comes in two rows, the key and the link that carries it. The owner's, further
    // down, is a single row without a link.
    EXPECT_EQ(shownSecret()->rows,
              (QList<StaffScreen::SecretRow>{
                  {englishText(QStringLiteral("telegram_key")), key},
                  {englishText(QStringLiteral("staff_tg_link")), StaffScreenState::deepLink(QStringLiteral("tavio_bot"), key)}}));
    closeSecret();

    screen->ownerKeyRow()->click();
    ASSERT_TRUE(test::waitUntil([&] { return shownSecret().has_value(); }));
    EXPECT_EQ(shownSecret()->title, englishText(QStringLiteral("owner_tg_key")));
    EXPECT_EQ(shownSecret()->rows, (QList<StaffScreen::SecretRow>{{englishText(QStringLiteral("telegram_key")),
                                                                   member(QStringLiteral("Olivia Owner"))->tgKey}}));
    closeSecret();
    // The owner's request names no id, unlike a member's.
    EXPECT_EQ(sent(QStringLiteral("show-owner-tg"))[0], Json({{"op", "show-owner-tg"}}));
}

TEST_F(StaffScreenTest, TheOwnersNewPasswordIsAskedFirstAndTitledWithTheAddress)
{
    open();
    screen->ownerPasswordRow()->click();
    // Answering no must end the matter with no request sent: a new password replaces the old one
    // on the server at once.
    answerConfirm(false);
    EXPECT_TRUE(sent(QStringLiteral("regen-owner-pw")).empty());

    screen->ownerPasswordRow()->click();
    answerConfirm(true);
    ASSERT_TRUE(test::waitUntil([&] { return shownSecret().has_value(); }));
    // The title is the address the owner signs in with, where a member's dialog has the member's
    // name.
    EXPECT_EQ(shownSecret()->title, QStringLiteral("owner@seaside.example"));
    EXPECT_EQ(shownSecret()->rows, (QList<StaffScreen::SecretRow>{{englishText(QStringLiteral("password")),
                                                                   member(QStringLiteral("Olivia Owner"))->password}}));
    EXPECT_NE(member(QStringLiteral("Olivia Owner"))->password, QStringLiteral("sample"));
    closeSecret();
}

TEST_F(StaffScreenTest, TheSwitchesSendOneOrZeroAndARefusalPutsThemBack)
{
    open();
    ui::Switch* daily = screen->dailyReportSwitch();
    ui::Switch* copy = screen->receptionCopySwitch();
    daily->click();
    // Checked before the request settles: the switch moves at the tap and does not wait for the
    // server.
    EXPECT_FALSE(daily->isChecked());
    ASSERT_TRUE(settled());
    ASSERT_EQ(sentBodies(QStringLiteral("updateSettings")).size(), 1u);
    // The raw body is compared, so the value has to be the number 0, not false or "0", and the
    // order of the fields counts too.
    EXPECT_EQ(sentBodies(QStringLiteral("updateSettings"))[0],
              QByteArray(R"({"op":"updateSettings","name":"daily_report","value":0})"));
    EXPECT_EQ(hotel.hotelSettings(12).values["daily_report"], 0);
    EXPECT_FALSE(daily->isChecked());

    // The delay keeps the refusal back for 500 ms, which leaves time to see the switch moved and
    // marked busy before it returns.
    server.script(QStringLiteral("cabinet"),
                  test::Answer::json({{"status", "error"}, {"message", "Reports are paused."}}).after(500));
    copy->click();
    EXPECT_FALSE(copy->isChecked());
    EXPECT_TRUE(screen->state()->switchBusy(QString::fromLatin1(StaffScreenState::kReceptionCopy)));
    ASSERT_TRUE(test::waitUntil([&] { return server.pendingAnswers() == 1; }));
    advance(500);
    ASSERT_TRUE(settled());
    // The refusal undoes the tap in the switch and in the state, and the server's own words are
    // shown.
    EXPECT_TRUE(copy->isChecked());
    EXPECT_TRUE(screen->state()->receptionCopy());
    EXPECT_EQ(snackText(), QStringLiteral("Reports are paused."));
    EXPECT_EQ(sent(QStringLiteral("updateSettings")).back()["value"], 0);

    daily->click();
    ASSERT_TRUE(settled());
    // The daily report was switched off above, so this tap sends 1. It also shows that the refusal
    // of the other switch left this one working.
    EXPECT_EQ(sent(QStringLiteral("updateSettings")).back()["value"], 1);
    EXPECT_EQ(hotel.hotelSettings(12).values["daily_report"], 1);

    // What the server keeps is what the next visit shows.
    hotel.hotelSettings(12).values["reception_copy"] = 0;
    // Changes the value behind the page's back and loads again through the same state; the open
    // page's switches must follow what was loaded.
    QCoro::waitFor(screen->state()->load());
    EXPECT_FALSE(copy->isChecked());
    EXPECT_TRUE(daily->isChecked());
}

TEST_F(StaffScreenTest, ASecondTapWhileTheFirstIsOnItsWayShowsAtOnceAndGoesAfterIt)
{
    open();
    ui::Switch* copy = screen->receptionCopySwitch();
    ASSERT_TRUE(copy->isChecked());
    // Answers the first request alone, after 500 ms; the second one is left to the sample hotel.
    // The delay is what keeps the first on its way during the second tap.
    server.script(QStringLiteral("cabinet"), test::Answer::json({{"status", "ok"}}).after(500));
    copy->click();
    EXPECT_FALSE(copy->isChecked());
    ASSERT_TRUE(test::waitUntil([&] { return server.pendingAnswers() == 1; }));
    // The state keeps the newest position to send after the answer: the
    // switch shows it at once, as the record holds it.
    copy->click();
    EXPECT_TRUE(copy->isChecked());
    EXPECT_TRUE(screen->state()->receptionCopy());
    // Releases the first answer. The second request goes out after it, so two taps cannot reach
    // the server in the wrong order.
    advance(500);
    ASSERT_TRUE(settled());
    // Two requests, 0 and then 1: the last tap decides what the hotel keeps, although the first
    // was already under way with the other value.
    ASSERT_EQ(sent(QStringLiteral("updateSettings")).size(), 2u);
    EXPECT_EQ(sent(QStringLiteral("updateSettings"))[0]["value"], 0);
    EXPECT_EQ(sent(QStringLiteral("updateSettings"))[1]["value"], 1);
    EXPECT_EQ(hotel.hotelSettings(12).values["reception_copy"], 1);
    EXPECT_TRUE(copy->isChecked());
}

TEST_F(StaffScreenTest, TheBotOpensOutsideTheProgram)
{
    QStringList opened;
    // Replaces the opener with one that notes the address and reports success, so that no browser
    // starts. It refers to the local list, so the empty one is set again before the test ends.
    common::setLinkOpener([&opened](QString address) -> QCoro::Task<bool> {
        opened << address;
        co_return true;
    });
    open();
    screen->botButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !opened.isEmpty(); }));
    // One tap opens exactly one address: the messenger's base followed by the bot's name without
    // the "@" that the button shows.
    EXPECT_EQ(opened, QStringList{StaffScreenState::messengerBase() + QStringLiteral("tavio_bot")});
    common::setLinkOpener({});
}

} // namespace
} // namespace stafftest
