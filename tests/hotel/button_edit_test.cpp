// The button editor against the sample hotel: a new button's defaults, the
// label that is sent back, what each action type sends, values this program
// does not know, the fields' limits, the picture, the save's answers.
#include "buttons_fixture.h"

#include "l10n/l10n.h"
#include "state/hotel/button_edit_state.h"
#include "ui/screens/hotel/button_edit_page.h"
#include "ui/widgets/choice_field.h"
#include "ui/widgets/discard_guard.h"
#include "ui/widgets/forms.h"
#include "ui/widgets/images_field.h"
#include "ui/widgets/section_page.h"
#include "ui/widgets/text_field.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace buttonstest {
namespace {

using models::RoomButton;

// Opens the editor page on a button and reads back what a save sends. The page pointer is that of
// the latest open(); once a save has closed the page, tests only compare its address with the
// navigator's top page and do not use it any more.
class ButtonEditTest : public ButtonsTest {
protected:
    ui::Navigator* nav = nullptr;
    ButtonEditPage* page = nullptr;

    // The picker is set for the whole program, and the one installed by a test refers to that
    // test's local variables, so it must not survive the test.
    void TearDown() override { forms::setFilePicker({}); }

    // Without a button the page starts a new one, placed by the group, column count and width
    // given here. An existing button brings its own: button 102 is sent back with group 3 although
    // the default is 4.
    void open(std::optional<RoomButton> button, qint64 group = 4, qint64 cols = 3, bool full = false)
    {
        nav = navigatorWindow();
        page = new ButtonEditPage(*state, std::move(button), group, cols, full, nav);
        nav->open(page);
        test::spin(20);
    }
    // The sample hotel's button as the screen lists it.
    RoomButton listed(qint64 id)
    {
        // The result is not checked, so the id must be one the sample hotel has.
        const sample::ButtonRow* b = sampleButton(id);
        // Goes through JSON so that the button is read by the same fromJson() as a listed one.
        // Flags become 0 or 1, and a button counts as a default one when it has a key. The height
        // is not among the keys, so the page does not learn a stored height from here.
        Json o = {{"id", b->id}, {"company_id", b->companyId}, {"button_key", b->key.toStdString()},
                  {"label", b->label.toStdString()}, {"action_type", b->actionType.toStdString()},
                  {"action_value", b->actionValue.toStdString()}, {"column_group", b->row},
                  {"full_width", b->fullWidth ? 1 : 0}, {"row_cols", b->cols}, {"icon_key", b->iconKey.toStdString()},
                  {"receipt_type", b->receiptType.toStdString()}, {"receipt_text", b->receiptText.toStdString()},
                  {"show_datetime", b->dateTimeMode}, {"submit_text", b->submitText.toStdString()},
                  {"is_default", b->key.isEmpty() ? 0 : 1}, {"is_enabled", b->shown ? 1 : 0},
                  {"image", b->image.toStdString()}};
        return RoomButton::fromJson(o);
    }
    // As a user picks an entry of the list.
    static void choose(ChoiceField* field, int index)
    {
        field->combo()->setCurrentIndex(index);
        // QComboBox emits activated() only for a user's choice, not for setCurrentIndex(), so the
        // signal is sent by hand for code that listens to it.
        emit field->combo()->activated(index);
    }
    void type(TextField* field, const QString& text)
    {
        // Selecting first makes the typed keys replace the old text. An empty text would press no
        // key and leave the old one in place.
        field->edit()->selectAll();
        // Real key events pass the field's input checks one character at a time and emit
        // textEdited(), which setText() does not.
        QTest::keyClicks(field->edit(), text);
    }
    Json saveAndRead()
    {
        // The requests of one test add up, so a save is recognised by the count growing by one.
        // With 1 save so far, the wait ends at 2 and the last entry is the new one.
        const std::size_t before = sent("saveButton").size();
        page->saveButton()->click();
        EXPECT_TRUE(test::waitUntil([&] { return sent("saveButton").size() == before + 1; }));
        return sent("saveButton").back();
    }
};

TEST_F(ButtonEditTest, ANewButtonStartsAsAFormInTheRowsLayout)
{
    open(std::nullopt, 4, 3, false);
    const ButtonEditState& s = *page->state();
    EXPECT_EQ(page->appBar()->title(), QStringLiteral("Add button"));
    EXPECT_EQ(s.type(), QStringLiteral("receipt"));
    // The pop-up action has a default even while the type is a form. It is not sent: the saved
    // action value below is empty.
    EXPECT_EQ(s.action(), QStringLiteral("1"));
    EXPECT_EQ(s.dateTimeMode(), 0);
    EXPECT_EQ(s.icon(), QString());
    EXPECT_EQ(s.height(), QString());
    EXPECT_TRUE(s.photos().isEmpty());
    EXPECT_EQ(page->labelField()->text(), QString());
    // isVisibleTo() asks whether the field would show if the page did, so the answer does not
    // depend on the window being on screen.
    EXPECT_FALSE(page->actionField()->isVisibleTo(page));
    EXPECT_TRUE(page->receiptTypeField()->isVisibleTo(page));
    // The empty label is refused before anything is sent.
    page->saveButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return snackText() == QStringLiteral("Enter a name."); }));
    // The refusal comes from the page itself, so no request may have gone out by the time the
    // message shows.
    EXPECT_TRUE(sent("saveButton").empty());

    // The spaces around both texts are there to be trimmed: "  Late checkout " is sent as "Late
    // checkout".
    type(page->labelField(), QStringLiteral("  Late checkout "));
    type(page->receiptTypeField(), QStringLiteral(" checkout "));
    const Json p = saveAndRead();
    // Compares the whole object, so a missing or additional key fails as well. Id 0 means a new
    // button, and group 4 with 3 columns comes from open().
    EXPECT_EQ(p, Json::parse(R"({"op": "saveButton", "button_id": 0, "label": "Late checkout",
        "action_type": "receipt", "action_value": "", "receipt_type": "checkout", "receipt_text": "",
        "show_datetime": 0, "submit_text": "", "column_group": 4, "full_width": 0, "row_cols": 3,
        "btn_height": "", "icon_key": ""})"));
    // Answered with its id: the translations are asked for, and the page
    // closes with true.
    ASSERT_TRUE(test::waitUntil([&] { return sent("translateButton").size() == 1; }));
    const qint64 id = sent("translateButton")[0].at("id").get<qint64>();
    // The translation request must carry the id from the save's answer, not the 0 that was sent.
    EXPECT_GE(id, 900);
    ASSERT_TRUE(test::waitUntil([&] { return nav->top() != page; }));
    ASSERT_NE(sampleButton(id), nullptr);
    EXPECT_EQ(sampleButton(id)->row, 4);
}

TEST_F(ButtonEditTest, TheStoredLabelGoesBackWhileTheShownTitleIsUnchanged)
{
    struct Case {
        const char* name;
        // Empty means that the field is not touched at all.
        std::optional<const char*> typed;
        const char* sent;
    };
    // The field shows the translated title, while the hotel stores the label in its own language.
    // Sending the shown title back unchanged would overwrite the original, so an equal title, even
    // with spaces around it, stands for the stored label.
    const Case cases[] = {
        {"untouched", std::nullopt, "\u041e\u0431\u0441\u043b\u0443\u0436\u0438\u0432\u0430\u043d\u0438\u0435"},
        {"changed", "Housekeeping", "Housekeeping"},
        {"changed back", "Room service", "\u041e\u0431\u0441\u043b\u0443\u0436\u0438\u0432\u0430\u043d\u0438\u0435"},
        {"changed back with spaces", " Room service  ",
         "\u041e\u0431\u0441\u043b\u0443\u0436\u0438\u0432\u0430\u043d\u0438\u0435"},
    };
    const QString stored = sampleButton(102)->label;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The "changed" case saves a new label into the sample hotel, so each case starts by
        // putting the stored one back.
        sampleButton(102)->label = stored;
        open(listed(102));
        EXPECT_EQ(page->appBar()->title(), QStringLiteral("Edit button"));
        EXPECT_EQ(page->labelField()->text(), QStringLiteral("Room service"));
        EXPECT_FALSE(page->labelField()->help().isEmpty());
        if (c.typed) {
            // Moves the field away from its title first, so that "changed back" is a real edit
            // that returns to the start and not a field left alone.
            type(page->labelField(), QStringLiteral("x"));
            type(page->labelField(), QString::fromUtf8(*c.typed));
        }
        const Json p = saveAndRead();
        EXPECT_EQ(p.at("label").get<std::string>(), std::string(c.sent));
        EXPECT_EQ(p.at("button_id"), 102);
        EXPECT_EQ(p.at("action_value"), "9");
        EXPECT_EQ(p.at("column_group"), 3);
        EXPECT_EQ(p.at("icon_key"), "bell");
        // The page must be closed before the next case opens its own, or the later check could see
        // the old one.
        ASSERT_TRUE(test::waitUntil([&] { return nav->top() != page; }));
    }
}

// The fields hold 100 characters; a longer stored text goes back whole until
// the user edits it.
TEST_F(ButtonEditTest, StoredTextsLongerThanTheFieldsGoBackWholeUnlessEdited)
{
    // 120 characters in two halves, so a cut is easy to see: the first 100 are 60 capitals and 40
    // small letters.
    const QString longLabel = QString(60, u'L') + QString(60, u'l');
    const QString longSubmit = QString(60, u'S') + QString(60, u's');
    enum class Edit { Icon, Label, Submit };
    struct Case {
        const char* name;
        bool longLabel;
        bool longSubmit;
        Edit edit;
        const char* label;  // sent; nullptr: the stored one whole
        const char* submit; // sent; nullptr: the stored one whole
    };
    const Case cases[] = {
        {"the icon changed, a long submit text", false, true, Edit::Icon, "Extra pillows", nullptr},
        {"the icon changed, a long label", true, false, Edit::Icon, nullptr, "Request"},
        {"the label edited", true, true, Edit::Label, "Pillows", nullptr},
        {"the submit text edited", true, true, Edit::Submit, nullptr, "Send"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both texts are set anew for each case because the save before may have changed them.
        sampleButton(1)->label = c.longLabel ? longLabel : QStringLiteral("Extra pillows");
        sampleButton(1)->submitText = c.longSubmit ? longSubmit : QStringLiteral("Request");
        open(listed(1));
        // A text of 120 shows as 100, while "Extra pillows" shows in full with its 13. What the
        // field shows is thus not always what is stored.
        EXPECT_EQ(page->labelField()->text().size(), std::min<qsizetype>(100, sampleButton(1)->label.size()));
        switch (c.edit) {
        case Edit::Icon:
            // An edit outside the texts: the page has something to save, but both texts count as
            // untouched.
            page->iconChips()[1]->click();
            break;
        case Edit::Label:
            type(page->labelField(), QString::fromUtf8(c.label));
            break;
        case Edit::Submit:
            type(page->submitField(), QString::fromUtf8(c.submit));
            break;
        }
        const Json p = saveAndRead();
        // A nullptr label stands only in rows where the long label is stored, so the long one is
        // the right thing to expect. The submit text follows the same rule.
        EXPECT_EQ(QString::fromStdString(p.at("label").get<std::string>()),
                  c.label ? QString::fromUtf8(c.label) : longLabel);
        EXPECT_EQ(QString::fromStdString(p.at("submit_text").get<std::string>()),
                  c.submit ? QString::fromUtf8(c.submit) : longSubmit);
        // Lets the save and whatever follows it finish, because the checks below read the sample
        // hotel and the page on top.
        ASSERT_TRUE(test::quiet(state->api()));
        // The sample hotel refuses a label over 100 characters (the page stays
        // open with the user's texts) and keeps a long submit text whole.
        if (!c.label && c.longLabel)
            EXPECT_EQ(nav->top(), page);
        else
            EXPECT_EQ(sampleButton(1)->submitText, c.submit ? QString::fromUtf8(c.submit) : longSubmit);
    }
}

TEST_F(ButtonEditTest, SwitchingTypesClearsTheOtherTypesFields)
{
    // The pillows form becomes a pop-up: its form texts go empty.
    open(listed(1));
    EXPECT_EQ(page->state()->receiptType(), QStringLiteral("pillows"));
    EXPECT_EQ(page->state()->action(), QStringLiteral("1"));
    choose(page->typeField(), 0);
    // The page gets its posted events before the test looks at which fields are visible.
    test::drainPosted();
    EXPECT_EQ(page->state()->type(), QStringLiteral("popup"));
    EXPECT_TRUE(page->actionField()->isVisibleTo(page));
    EXPECT_FALSE(page->receiptTypeField()->isVisibleTo(page));
    // Entry 3 is the value "4". Index and value differ by one only as far as "6"; the list skips
    // 7, so entry 6 is "8".
    choose(page->actionField(), 3);
    Json p = saveAndRead();
    EXPECT_EQ(p.at("action_type"), "popup");
    EXPECT_EQ(p.at("action_value"), "4");
    // The fields of the type left behind are sent as empty, not left out, so the stored form texts
    // are really cleared.
    EXPECT_EQ(p.at("receipt_type"), "");
    EXPECT_EQ(p.at("receipt_text"), "");
    EXPECT_EQ(p.at("submit_text"), "");
    EXPECT_EQ(p.at("show_datetime"), 0);
    ASSERT_TRUE(test::waitUntil([&] { return nav->top() != page; }));

    // The pool pop-up becomes a form: no action value.
    open(listed(2));
    // Entry 1 is the form type, entry 0 above the pop-up.
    choose(page->typeField(), 1);
    test::drainPosted();
    p = saveAndRead();
    EXPECT_EQ(p.at("action_type"), "receipt");
    EXPECT_EQ(p.at("action_value"), "");
}

TEST_F(ButtonEditTest, TheMenuLinkIsFixedAndSentUnchanged)
{
    open(listed(103));
    // A link button gets a read-only field in place of the type list. typeField() is then null, so
    // code that uses it has to check first.
    ASSERT_NE(page->fixedTypeField(), nullptr);
    EXPECT_EQ(page->typeField(), nullptr);
    EXPECT_TRUE(page->fixedTypeField()->edit()->isReadOnly());
    EXPECT_EQ(page->fixedTypeField()->text(), QStringLiteral("Opens the menu"));
    EXPECT_FALSE(page->actionField()->isVisibleTo(page));
    const Json p = saveAndRead();
    EXPECT_EQ(p.at("action_type"), "href");
    // The parts in braces go back as they are stored; the editor does not fill them in.
    EXPECT_EQ(p.at("action_value"), "/get-menu/{slug}/{room}");
    EXPECT_EQ(p.at("label").get<std::string>(), "\u041c\u0435\u043d\u044e");
}

TEST_F(ButtonEditTest, ValuesThisProgramDoesNotKnowAreKept)
{
    // Neither the action "14" nor the icon "umbrella" is among the editor's own choices. Without
    // an entry of their own, a save meant only for the label would replace them.
    const RoomButton b = buttonOf(R"({"id": 2, "company_id": 12, "label": "Pool & spa", "action_type": "popup",
        "action_value": "14", "icon_key": "umbrella", "column_group": 7, "row_cols": 3})");
    open(b);
    EXPECT_EQ(page->state()->action(), QStringLiteral("14"));
    EXPECT_EQ(page->actionField()->shownValue(), QStringLiteral("14"));
    EXPECT_EQ(page->actionField()->combo()->currentText(), QStringLiteral("Other (14)"));
    // Ten chips are the fixed ones, "no icon" included. The eleventh is added at the end for the
    // unknown icon.
    ASSERT_EQ(page->iconChips().size(), 11);
    EXPECT_TRUE(page->iconChips().last()->isChecked());
    EXPECT_EQ(page->iconChips().last()->toolTip(), QStringLiteral("Other (umbrella)"));
    type(page->labelField(), QStringLiteral("Pool"));
    Json p = saveAndRead();
    EXPECT_EQ(p.at("action_value"), "14");
    EXPECT_EQ(p.at("icon_key"), "umbrella");
    ASSERT_TRUE(test::waitUntil([&] { return nav->top() != page; }));

    // Picking others replaces them.
    open(b);
    // Opened again from the same unchanged copy, so the unknown values are back before others are
    // picked.
    choose(page->actionField(), 1);
    page->iconChips()[2]->click();
    EXPECT_TRUE(page->iconChips()[2]->isChecked());
    EXPECT_FALSE(page->iconChips().last()->isChecked());
    p = saveAndRead();
    EXPECT_EQ(p.at("action_value"), "2");
    EXPECT_EQ(p.at("icon_key"), "star");

    // A form button's value is no pop-up action: it starts as "1".
    const RoomButton form = buttonOf(R"({"id": 1, "action_type": "receipt", "action_value": "x", "show_datetime": 7})");
    // The state is built without a page, since only its reading of the stored values matters here.
    ButtonEditState s(*state, form, 0, 2, false, L10n(QStringLiteral("en")));
    EXPECT_EQ(s.action(), QStringLiteral("1"));
    // Unlike the pop-up with "14", the value "x" of a form button is not kept as an additional
    // choice.
    EXPECT_EQ(s.otherAction(), QString());
    // A date-time mode outside 0..3 is sent unchanged.
    s.setLabel(QStringLiteral("x"));
    // The mode must not be pulled into the known range: 7 goes back as 7, not as 3 or 0.
    EXPECT_EQ(s.params().at("show_datetime"), 7);
}

TEST_F(ButtonEditTest, AnIconChipTakenByAScreenReaderPicksItsIconAsATapDoes)
{
    open(std::nullopt);
    // These pointers are used after the choice has changed, so the page must update its chips in
    // place and not build them anew.
    QAbstractButton* none = page->iconChips()[0];
    QAbstractButton* star = page->iconChips()[2];
    ASSERT_TRUE(none->isChecked());
    EXPECT_TRUE(test::readsAsChoice(star, QStringLiteral("star"), false));
    // Goes through the accessibility interface, which must change the state and not only the look
    // of the chip.
    ASSERT_TRUE(test::takeAccessibleAction(star));
    EXPECT_EQ(page->state()->icon(), QStringLiteral("star"));
    EXPECT_TRUE(test::readsAsChoice(star, QStringLiteral("star"), true));
    EXPECT_FALSE(none->isChecked());
    // The icon chosen, taken again, stays chosen.
    ASSERT_TRUE(test::takeAccessibleAction(star));
    EXPECT_EQ(page->state()->icon(), QStringLiteral("star"));
    // The chips work as one choice, not as switches: taking the chosen one again must not clear
    // it.
    EXPECT_TRUE(star->isChecked());
}

TEST_F(ButtonEditTest, TheFieldsLimits)
{
    open(std::nullopt);
    // 101 characters: the field takes 100.
    page->labelField()->edit()->setText(QString(101, u'a'));
    EXPECT_EQ(page->labelField()->text().size(), 100);
    // The state gets the shortened text too, so the counter, the field and the value to be saved
    // agree.
    EXPECT_EQ(page->state()->label().size(), 100);
    EXPECT_EQ(page->labelField()->counterText(), QStringLiteral("100/100"));
    // Letters are not taken into the height.
    page->heightField()->edit()->setFocus();
    // The letters are dropped one by one as they are typed, which leaves "64".
    QTest::keyClicks(page->heightField()->edit(), QStringLiteral("6a4b"));
    EXPECT_EQ(page->heightField()->text(), QStringLiteral("64"));
    EXPECT_EQ(page->state()->height(), QStringLiteral("64"));
    // The state refuses a text with other characters as a whole. "12px" is not cut down to "12",
    // and the value before it stays.
    EXPECT_FALSE(page->state()->setHeight(QStringLiteral("12px")));
    EXPECT_EQ(page->state()->height(), QStringLiteral("64"));
    // The icon chips: the key as tooltip, "No icon" for none.
    ASSERT_EQ(page->iconChips().size(), 10);
    EXPECT_EQ(page->iconChips()[0]->toolTip(), QStringLiteral("No icon"));
    EXPECT_EQ(page->iconChips()[3]->toolTip(), QStringLiteral("heart"));
    EXPECT_TRUE(page->iconChips()[0]->isChecked());
    // The pop-up ids in order, without 7 and 11.
    QStringList values;
    for (int i = 0; i < page->actionField()->combo()->count(); ++i)
        values << page->actionField()->combo()->itemData(i).toString();
    EXPECT_EQ(values, (QStringList{"1", "2", "3", "4", "5", "6", "8", "9", "10", "12"}));
}

TEST_F(ButtonEditTest, ThreePickedFilesKeepTheFirstAndGoAsAForm)
{
    // The folder and its files go away with this object, so it has to live until the upload has
    // read the file.
    QTemporaryDir dir;
    QStringList paths;
    for (const char* name : {"one.png", "two.png", "three.png"}) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(image.save(path, "PNG"));
        paths << path;
    }
    // Takes the place of the file dialog. It hands back three files whatever it is asked for, so
    // keeping only one is up to the page.
    forms::setFilePicker([&](QWidget*, QStringList, bool) -> QCoro::Task<std::optional<QList<files::PickedFile>>> {
        co_return QList<files::PickedFile>{{paths[0], "one.png", std::nullopt},
                                           {paths[1], "two.png", std::nullopt},
                                           {paths[2], "three.png", std::nullopt}};
    });
    open(listed(2));
    EXPECT_EQ(page->photoField()->thumbnailCount(), 1); // the picture it has
    EXPECT_TRUE(page->guard()->isClean());
    page->photoField()->pick();
    ASSERT_TRUE(test::waitUntil([&] { return !page->state()->photos().isEmpty(); }));
    ASSERT_EQ(page->state()->photos().size(), 1);
    EXPECT_EQ(page->state()->photos()[0].name, QStringLiteral("one.png"));
    // A picked picture counts as a change of its own, with no text touched.
    EXPECT_FALSE(page->guard()->isClean());
    page->saveButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return nav->top() != page; }));
    const auto requests = server.requestsFor(QStringLiteral("cabinet"));
    // Points into the list above, which therefore has to stay unchanged while the pointer is in
    // use.
    const test::Request* save = nullptr;
    for (const test::Request& r : requests)
        if (r.parts())
            save = &r;
    ASSERT_NE(save, nullptr);
    int files = 0;
    const auto parts = save->parts();
    for (const test::MultipartPart& part : *parts)
        if (part.filename) {
            // Only file parts have a file name. The button's other values travel as plain parts
            // and are not counted.
            ++files;
            EXPECT_EQ(part.name, QByteArray("button_image"));
            EXPECT_EQ(*part.filename, QByteArray("one.png"));
        }
    EXPECT_EQ(files, 1);
    // The request alone would not prove it: the sample hotel must have taken the file as the
    // button's picture.
    EXPECT_TRUE(sampleButton(2)->image.endsWith(QStringLiteral("one.png")));
}

TEST_F(ButtonEditTest, TheDiscardGuardWatchesTheTenValues)
{
    open(listed(1));
    EXPECT_TRUE(page->guard()->isClean());
    type(page->submitField(), QStringLiteral("Send it"));
    EXPECT_FALSE(page->guard()->isClean());
    // Typing the original text again makes the page clean, so the guard compares values with those
    // at the start and does not just remember that something was typed.
    type(page->submitField(), QStringLiteral("Request"));
    EXPECT_TRUE(page->guard()->isClean());
    page->iconChips()[1]->click();
    EXPECT_FALSE(page->guard()->isClean());
    page->iconChips()[5]->click(); // back to "gift"
    EXPECT_TRUE(page->guard()->isClean());
    // The date-time mode is watched as well; the stored one differs from entry 3, so this is a
    // change.
    choose(page->dateTimeField(), 3);
    EXPECT_FALSE(page->guard()->isClean());
}

TEST_F(ButtonEditTest, ARefusedSaveKeepsTheFormAndATranslationFailureIsIgnored)
{
    open(listed(1));
    // 20 lies below the allowed 40 to 200.
    page->heightField()->edit()->setText(QStringLiteral("20"));
    page->saveButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return snackText() == QStringLiteral("The height must be 40 to 200 px"); }));
    EXPECT_EQ(nav->top(), page);
    // The button must come back to life after a refusal, or the user could not correct the height
    // and save again.
    EXPECT_TRUE(page->saveButton()->isEnabled());
    EXPECT_EQ(page->heightField()->text(), QStringLiteral("20"));
    EXPECT_TRUE(sent("translateButton").empty());

    // Only the translation request fails. Returning nothing leaves the other requests to the
    // sample hotel, so the save itself succeeds.
    server.setOverride([&](const test::Request& r) -> std::optional<test::Answer> {
        const Json body = r.json();
        // The type is checked first because value() throws on JSON that is not an object.
        if (body.is_object() && body.value("op", std::string()) == "translateButton")
            return test::Answer::error(500, QStringLiteral("server_error"));
        return std::nullopt;
    });
    page->heightField()->edit()->setText(QStringLiteral("48"));
    page->saveButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return nav->top() != page; }));
    // One failed attempt is enough: the page closes all the same and does not ask again.
    EXPECT_EQ(sent("translateButton").size(), 1u);
    // Entered as the text "48", stored as a number.
    EXPECT_EQ(sampleButton(1)->height, 48);
}

} // namespace
} // namespace buttonstest
