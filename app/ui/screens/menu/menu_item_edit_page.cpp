/*
 * Builds the form for one dish or drink and keeps it in step with MenuItemEditState, which holds
 * the values. Typing writes straight into the state without a redraw; choices and switches write
 * there too and then redraw. The option groups can change their structure, so structureChanged
 * makes all their widgets anew from the state. Saving is left to the state, and the page finishes
 * with true only when that succeeded, which is how its opener knows to load the menu again.
 */
#include "ui/screens/menu/menu_item_edit_page.h"

#include "base/async.h"
#include "l10n/format.h"
#include "l10n/l10n.h"
#include "state/app_state.h"
#include "state/menu/menu_item_edit_state.h"
#include "ui/icons.h"
#include "ui/screens/menu/menu_parts.h"
#include "ui/theme.h"
#include "ui/widgets/asking_button.h"
#include "ui/widgets/choice_field.h"
#include "ui/widgets/common.h"
#include "ui/widgets/control_faces.h"
#include "ui/widgets/discard_guard.h"
#include "ui/widgets/form_field.h"
#include "ui/widgets/forms.h"
#include "ui/widgets/growing_text_edit.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/images_field.h"
#include "ui/widgets/linear_progress.h"
#include "ui/widgets/room_chips_field.h"
#include "ui/widgets/screen_header.h"
#include "ui/widgets/switch.h"
#include "ui/widgets/text_field.h"
#include "ui/widgets/text_view.h"

#include <QHBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

using models::OptionGroup;

namespace {

// A bordered box around one option group.
class GroupBox final : public QWidget {
public:
    explicit GroupBox(QWidget* parent = nullptr) : QWidget(parent) { setObjectName(QStringLiteral("optionGroup")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ThemeX::cc().hairline, 1));
        // Only the outline is drawn, so the colour of the page shows through. The path below lies
        // half a pixel inside, which keeps the 1 px line from being cut at the edge.
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

} // namespace

// An item without a value means that a new dish or drink is being made. The item and the data are
// moved into the state, and the page reads both back from there.
MenuItemEditPage::MenuItemEditPage(AppState& app, std::optional<models::EditorItem> item, bool drinks,
                                   models::MenuEditorData data, QWidget* parent)
    : ui::Page(parent), m_app(app), m_state(new MenuItemEditState(app, std::move(item), drinks, std::move(data), this))
{
    // The widgets come before the connections, because redraw uses the save button and the
    // progress line without testing for them.
    buildUi();
    connect(m_state, &MenuItemEditState::changed, this, &MenuItemEditPage::redraw);
    // Two kinds of trouble reach the user as a snack: failed carries an exception that errorText
    // puts into words, checkFailed carries a text key that is translated here.
    connect(m_state, &MenuItemEditState::failed, this,
            [this](std::exception_ptr error) { common::showSnack(this, common::errorText(this, error), true); });
    connect(m_state, &MenuItemEditState::checkFailed, this,
            [this](const QString& key) { common::showSnack(this, L10n::of(this).t(key), true); });
    // The guard gets a function and not a finished snapshot, so it can ask for the values as they
    // are at the time.
    m_guard = new DiscardGuard(this, [this] { return m_state->snapshot(); });
    // This first redraw is needed even if the state never changes: it fills the category choice,
    // which buildUi makes without entries, and sets the page's colour.
    redraw();
}

// Runs once. Category, volume, unit, bar switch and rooms are made for dishes only, so code that
// uses their members must reckon with a drink, as redraw does with m_category. The fields take
// their values from the state here; redraw later renews only the category, the busy signs and the
// background.
void MenuItemEditPage::buildUi()
{
    setObjectName(QStringLiteral("menuItemEditPage"));
    setAutoFillBackground(true);
    const format::Context fc = format::contextOf(this);
    const MenuItemEditState& s = *m_state;
    const bool drink = s.drinks();
    const QString currency = s.data().currency;
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    const QString titleKey = drink ? (s.item() ? QStringLiteral("drink_edit") : QStringLiteral("drink_add"))
                                   : (s.item() ? QStringLiteral("dish_edit") : QStringLiteral("dish_add"));
    auto* header = new ScreenHeader(fc.t(titleKey), this);
    header->setBack(true);
    connect(header, &ScreenHeader::backRequested, this, &ui::Page::requestBack);
    m_save = new QPushButton(fc.t(QStringLiteral("save")));
    m_save->setObjectName(QStringLiteral("menuItemSave"));
    connect(m_save, &QPushButton::clicked, this, [this] { async::spawn(save(), QStringLiteral("menu item save")); });
    header->setActions({m_save});
    col->addWidget(header);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* host = new QWidget();
    host->setObjectName(QStringLiteral("menuItemForm"));
    auto* hostRow = new QHBoxLayout(host);
    hostRow->setContentsMargins(16, 16, 16, 96);
    auto* form = new FormColumn({}, 14);
    form->setMaximumWidth(640);
    // The stretches of 1 against the form's 100 give it nearly all of a narrow page. Beyond its
    // maximum of 640 px the rest is shared by both sides: with 1000 px between the margins, about
    // 180 px are left on each, and the form stays centred.
    hostRow->addStretch(1);
    hostRow->addWidget(form, 100);
    hostRow->addStretch(1);
    scroll->setWidget(host);
    col->addWidget(scroll, 1);

    auto* name = new TextField(fc.t(QStringLiteral("name")), s.values().name, {}, form);
    m_name = name->edit();
    m_name->setObjectName(QStringLiteral("menuItemName"));
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& t) { m_state->values().name = t; });
    form->addRow(name);

    auto* descField = new FormField(fc.t(QStringLiteral("description")), std::nullopt, 0, form);
    m_description = new GrowingTextEdit(1, 4);
    m_description->setObjectName(QStringLiteral("menuItemDescription"));
    // Set before textChanged is connected, so filling in the stored text is not taken for typing.
    m_description->setText(s.values().description);
    m_description->setAccessibleName(fc.t(QStringLiteral("description")));
    connect(m_description, &QPlainTextEdit::textChanged, this,
            [this] { m_state->values().description = m_description->text(); });
    descField->setControl(m_description);
    form->addRow(descField);

    if (!drink) {
        auto* catRow = new QWidget(form);
        auto* row = new QHBoxLayout(catRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        ChoiceField::Items items;
        // Made without entries, as the list can grow while the page is open. redraw compares the
        // number of entries with the state's categories and puts a filled choice in its place when
        // they differ.
        m_category = new ChoiceField(fc.t(QStringLiteral("category")), std::nullopt, std::nullopt, items,
                                     [this](QString v) {
                                         // The choice works with text, so the category id travels
                                         // as its digits and is turned back into a number here.
                                         m_state->values().category = v.toLongLong();
                                         redraw();
                                     },
                                     catRow);
        m_category->setObjectName(QStringLiteral("menuItemCategory"));
        row->addWidget(m_category, 1);
        // Shares the row with the choice; redraw shows one of the two, this notice when there is
        // no category to choose. The add button beside them stays in both cases, so the first
        // category can be made from here.
        auto* needed = new FormField(fc.t(QStringLiteral("category")), std::nullopt, 0, catRow);
        auto* neededText = new QLabel(fc.t(QStringLiteral("category_needed")), needed);
        neededText->setObjectName(QStringLiteral("menuItemCategoryNeeded"));
        neededText->setTextFormat(Qt::PlainText);
        theme::setColorRole(neededText, "danger");
        needed->setControl(neededText);
        m_categoryNeeded = needed;
        row->addWidget(needed, 1);
        auto* add = new IconButton(QStringLiteral("add"), fc.t(QStringLiteral("category_add")), catRow);
        add->setObjectName(QStringLiteral("menuItemCategoryAdd"));
        connect(add, &QAbstractButton::clicked, this,
                [this] { async::spawn(newCategory(), QStringLiteral("menu inline category")); });
        row->addWidget(add, 0, Qt::AlignBottom);
        form->addRow(catRow);
    }

    auto* price = new TextField(fc.t(QStringLiteral("price")), s.values().price, {}, form);
    m_price = price->edit();
    m_price->setObjectName(QStringLiteral("menuItemPrice"));
    forms::decimalOnly(m_price);
    forms::addAffixes(m_price, currency);
    // The price stays in the state as the text that was typed; the page does not turn it into a
    // number.
    connect(m_price, &QLineEdit::textChanged, this, [this](const QString& t) { m_state->values().price = t; });
    form->addRow(price);

    if (!drink) {
        auto* volRow = new QWidget(form);
        auto* row = new QHBoxLayout(volRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        auto* volume = new TextField(fc.t(QStringLiteral("volume_weight")), s.values().volume, {}, volRow);
        m_volume = volume->edit();
        m_volume->setObjectName(QStringLiteral("menuItemVolume"));
        forms::decimalOnly(m_volume);
        connect(m_volume, &QLineEdit::textChanged, this, [this](const QString& t) { m_state->values().volume = t; });
        row->addWidget(volume, 1);
        ChoiceField::Items units;
        // The unit's code is the value that is stored, its translated name only the label, so the
        // language does not affect what is saved.
        for (const QString& u : s.units())
            units.emplace_back(u, format::unitName(fc.texts, u));
        m_unit = new ChoiceField(fc.t(QStringLiteral("unit")), std::nullopt, s.values().unit, units,
                                 [this](QString v) {
                                     m_state->values().unit = v;
                                     redraw();
                                 },
                                 volRow);
        m_unit->setObjectName(QStringLiteral("menuItemUnit"));
        m_unit->setFixedWidth(130);
        row->addWidget(m_unit, 0, Qt::AlignTop);
        form->addRow(volRow);
    }

    // Shows the item's stored images together with the newly picked files. A pick goes to the
    // state first and is then handed back to the field. The order matters, because the second call
    // moves the list away and the state could otherwise be given an emptied one. The callback uses
    // m_photos, which is assigned only after the constructor has returned.
    m_photos = new ImagesField(s.item() ? s.item()->images : QStringList(), {},
                               [this](QList<UploadFile> files) {
                                   m_state->setPhotos(files);
                                   m_photos->setImages(m_state->item() ? m_state->item()->images : QStringList(),
                                                       std::move(files));
                               },
                               fc.t(QStringLiteral("photos")), form);
    m_photos->setObjectName(QStringLiteral("menuItemPhotos"));
    form->addRow(m_photos);

    if (!drink) {
        // switchRow returns the whole row and hands out the switch through the pointer argument,
        // so m_forBar can be used only after this call.
        form->addRow(ui::switchRow(fc.t(QStringLiteral("for_bar")), fc.t(QStringLiteral("for_bar_hint")),
                               s.values().forBar,
                               [this](bool on) {
                                   m_state->values().forBar = on;
                                   redraw();
                               },
                               &m_forBar, form));
        m_forBar->setObjectName(QStringLiteral("menuItemForBar"));
        m_rooms = new RoomChipsField(fc.t(QStringLiteral("exclude_rooms")), fc.t(QStringLiteral("exclude_rooms_hint")),
                                     s.data().rooms, s.values().exclude,
                                     [this](QStringList rooms) {
                                         m_state->values().exclude = std::move(rooms);
                                         redraw();
                                     },
                                     form);
        m_rooms->setObjectName(QStringLiteral("menuItemRooms"));
        form->addRow(m_rooms);
    }

    // The options get a container of their own, so rebuildOptions can empty and refill it without
    // touching the rest of the form.
    m_options = new QWidget(form);
    m_options->setObjectName(QStringLiteral("menuItemOptions"));
    m_optionsColumn = new QVBoxLayout(m_options);
    m_optionsColumn->setContentsMargins(0, 0, 0, 0);
    m_optionsColumn->setSpacing(10);
    form->addRow(m_options);
    // Called directly and not through structureChanged, since that would also redraw, and redraw
    // needs m_progress, which is made only below.
    rebuildOptions();

    // Last of the form, under the options: shown while a save runs.
    m_progress = new LinearProgress(form);
    m_progress->setObjectName(QStringLiteral("menuItemProgress"));
    m_progress->setFixedHeight(2);
    form->addRow(m_progress);
}

// For changes that leave the option widgets out of step with the state: a group or choice added or
// removed, or another kind, limit or required flag. Typing must not come through here, as it would
// replace the field that has the cursor after each key.
void MenuItemEditPage::structureChanged()
{
    rebuildOptions();
    redraw();
}

// Removes all option widgets and makes them again from the state. What the user typed survives
// only because every text field writes each change into the state at once, so a new field here
// needs such a connection too.
void MenuItemEditPage::rebuildOptions()
{
    // Taking the first entry until none is left empties the column. The widgets are deleted later,
    // because the rebuild is often started by a button or choice inside them whose own code still
    // has to finish. The layout entries are not running anything and can go at once.
    while (QLayoutItem* item = m_optionsColumn->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    const format::Context fc = format::contextOf(this);
    const QString currency = m_state->data().currency;
    auto* heading = new TextView(fc.t(QStringLiteral("options")), m_options);
    heading->setTextFont(theme::font(16, 600));
    m_optionsColumn->addWidget(heading);
    auto* hint = new TextView(fc.t(QStringLiteral("options_hint")), m_options);
    hint->setRole(QStringLiteral("textMuted"));
    hint->setTextFont(theme::font(12.5));
    m_optionsColumn->addWidget(hint);
    // This reference serves only the current run. The handlers below go through m_state->values()
    // again each time, because the list may have changed before they are called.
    QList<OptionGroup>& groups = m_state->values().options;
    for (int gi = 0; gi < groups.size(); ++gi) {
        auto* box = new GroupBox(m_options);
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(12, 12, 12, 12);
        col->setSpacing(8);
        auto* nameRow = new QHBoxLayout();
        auto* name = new TextField(fc.t(QStringLiteral("option_group")), groups[gi].name,
                                   {std::optional<QString>(fc.t(QStringLiteral("option_group_hint")))}, box);
        name->edit()->setObjectName(QStringLiteral("optionGroupName"));
        // The handlers know their group by its index, which is right only until a group is added
        // or removed. That is why such changes end in structureChanged: with groups A, B and C,
        // removing A makes B number 0, while B's old field would still write to number 1.
        connect(name->edit(), &QLineEdit::textChanged, this,
                [this, gi](const QString& t) { m_state->values().options[gi].name = t; });
        nameRow->addWidget(name, 1);
        auto* del = new IconButton(QStringLiteral("delete"), fc.t(QStringLiteral("delete")), box, 22,
                                   QStringLiteral("danger"));
        del->setObjectName(QStringLiteral("optionGroupDelete"));
        connect(del, &QAbstractButton::clicked, this, [this, gi] {
            m_state->removeGroup(gi);
            structureChanged();
        });
        nameRow->addWidget(del, 0, Qt::AlignTop);
        col->addLayout(nameRow);
        // Every group repeats its controls: they are named by the group (and
        // a choice's by the choice), as typed.
        QList<QAbstractButton*> ofGroup;
        // At most one of these two is set: required for a group with a single choice, most for one
        // with several. The naming function below tests each before using it.
        ui::Switch* required = nullptr;
        ChoiceField* most = nullptr;

        const OptionGroup& g = groups[gi];
        auto* kinds = new QHBoxLayout();
        kinds->setSpacing(0);
        // Two buttons that act as one choice, with the current kind checked and tonal. A click
        // would also uncheck the button that is already chosen, but the rebuild that follows
        // checks it again from the state.
        for (bool multi : {false, true}) {
            auto* b = new QPushButton(fc.t(multi ? QStringLiteral("option_multi") : QStringLiteral("option_single")), box);
            b->setObjectName(multi ? QStringLiteral("optionMulti") : QStringLiteral("optionSingle"));
            b->setCheckable(true);
            ui::selectsThroughClicks(b);
            b->setChecked(g.multi == multi);
            theme::setKind(b, g.multi == multi ? "tonal" : "outlined");
            connect(b, &QPushButton::clicked, this, [this, gi, multi] {
                m_state->values().options[gi].multi = multi;
                structureChanged();
            });
            kinds->addWidget(b);
            ofGroup << b;
        }
        kinds->addStretch(1);
        col->addLayout(kinds);
        // A single choice can be made required, while several choices have an upper limit instead.
        // Changing the kind swaps the control, and the page does not write to the other kind's
        // value, so it does not reset what was set before.
        if (!g.multi) {
            ui::Switch* sw = nullptr;
            col->addWidget(ui::switchRow(fc.t(QStringLiteral("option_required")), {}, g.required,
                                     [this, gi](bool on) {
                                         m_state->values().options[gi].required = on;
                                         structureChanged();
                                     },
                                     &sw, box));
            sw->setObjectName(QStringLiteral("optionRequired"));
            required = sw;
        } else {
            // The value 0 means that there is no limit. The other entries run from 1 to the number
            // of choices, as a higher limit would have no effect.
            ChoiceField::Items items{{QStringLiteral("0"), fc.t(QStringLiteral("no_limit"))}};
            const int n = int(g.items.size());
            for (int i = 1; i <= n; ++i)
                items.emplace_back(QString::number(i), QString::number(i));
            // A stored limit can lie outside the entries on offer. With 3 choices, a max of 5 is
            // shown as 3, and a negative one as 0, which reads as no limit. Only the shown value
            // is adjusted here; the state's max changes when the user picks an entry.
            const qint64 shown = std::clamp<qint64>(g.max, 0, n);
            auto* max = new ChoiceField(fc.t(QStringLiteral("option_max")), std::nullopt, QString::number(shown), items,
                                        [this, gi](QString v) {
                                            m_state->values().options[gi].max = v.toLongLong();
                                            structureChanged();
                                        },
                                        box);
            max->setObjectName(QStringLiteral("optionMax"));
            col->addWidget(max);
            most = max;
        }
        for (int ci = 0; ci < g.items.size(); ++ci) {
            auto* row = new QHBoxLayout();
            row->setSpacing(8);
            auto* choice = new TextField(fc.t(QStringLiteral("option_choice")), g.items[ci].name, {}, box);
            choice->edit()->setObjectName(QStringLiteral("optionChoiceName"));
            // Like the group's name, the text is stored by position; gi and ci stay right because
            // adding or removing a choice makes these fields anew.
            connect(choice->edit(), &QLineEdit::textChanged, this,
                    [this, gi, ci](const QString& t) { m_state->values().options[gi].items[ci].name = t; });
            row->addWidget(choice, 3);
            // As typed before the fields were made anew ("1,50" stays "1,50").
            auto* surcharge =
                new TextField(fc.t(QStringLiteral("option_surcharge")), m_state->surchargeText(gi, ci), {}, box);
            surcharge->edit()->setObjectName(QStringLiteral("optionSurcharge"));
            forms::decimalOnly(surcharge->edit());
            forms::addAffixes(surcharge->edit(), currency, QStringLiteral("+"));
            // Goes through setSurcharge and not straight into the values, unlike the name, so the
            // state can keep the typed text that surchargeText returns at the next rebuild.
            connect(surcharge->edit(), &QLineEdit::textChanged, this,
                    [this, gi, ci](const QString& t) { m_state->setSurcharge(gi, ci, t); });
            row->addWidget(surcharge, 2);
            auto* remove = new IconButton(QStringLiteral("close"), fc.t(QStringLiteral("delete")), box, 18);
            remove->setObjectName(QStringLiteral("optionChoiceDelete"));
            // The last choice cannot be removed, so this page never empties a group. With 2
            // choices both buttons work; after one is gone, the rebuild disables the other.
            remove->setEnabled(g.items.size() >= 2);
            connect(remove, &QAbstractButton::clicked, this, [this, gi, ci] {
                m_state->removeChoice(gi, ci);
                structureChanged();
            });
            row->addWidget(remove, 0, Qt::AlignVCenter);
            col->addLayout(row);
            // Adds the choice's name to the controls that look the same in every row. The plain
            // tip is captured once, before the first setTip, because reading it back later could
            // return a tip that already contains a name.
            auto nameByChoice = [surcharge, remove, deleteText = remove->toolTip()](const QString& name) {
                ui::nameWhich(surcharge->edit(), surcharge->label(), name);
                remove->setTip(deleteText, name);
            };
            nameByChoice(g.items[ci].name);
            // With remove as the context object, the connection ends when that button is
            // destroyed, so the lambda is not called with a dead pointer to it.
            connect(choice->edit(), &QLineEdit::textChanged, remove, nameByChoice);
        }
        // At the limit the button is left out instead of disabled. The click that adds the last
        // allowed choice also rebuilds the options, so the button is gone right after it.
        if (g.items.size() < MenuItemEditState::kMaxChoices) {
            auto* add = new QPushButton(icons::icon(QStringLiteral("add"), ThemeX::cs().primary, 18), fc.t(QStringLiteral("option_add_choice")), box);
            add->setObjectName(QStringLiteral("optionAddChoice"));
            theme::setKind(add, "text");
            connect(add, &QPushButton::clicked, this, [this, gi] {
                m_state->addChoice(gi);
                structureChanged();
            });
            col->addWidget(add, 0, Qt::AlignLeading);
            ofGroup << add;
        }
        // Defined after all controls of the group, because it copies the list and the pointers as
        // they are at this point. A control added further down would not get the group's name.
        auto nameByGroup = [del, ofGroup, required, most, deleteText = del->toolTip(),
                            requiredText = fc.t(QStringLiteral("option_required"))](const QString& group) {
            del->setTip(deleteText, group);
            for (QAbstractButton* b : ofGroup)
                ui::nameWhich(b, b->text(), group);
            if (required)
                required->setTip(requiredText, group);
            if (most)
                ui::nameWhich(most->combo(), most->label(), group);
        };
        // Called once for the name already stored, since textChanged comes only when the text
        // changes.
        nameByGroup(groups[gi].name);
        connect(name->edit(), &QLineEdit::textChanged, del, nameByGroup);
        m_optionsColumn->addWidget(box);
    }
    // As with the choices, the button goes away with the click that adds the last allowed group.
    if (groups.size() < MenuItemEditState::kMaxGroups) {
        auto* add = new QPushButton(icons::icon(QStringLiteral("add"), ThemeX::cs().primary, 18), fc.t(QStringLiteral("option_add_group")), m_options);
        add->setObjectName(QStringLiteral("optionAddGroup"));
        theme::setKind(add, "outlined");
        connect(add, &QPushButton::clicked, this, [this] {
            m_state->addGroup();
            structureChanged();
        });
        m_optionsColumn->addWidget(add, 0, Qt::AlignLeading);
    }
}

// Renews only what can change without typing: the busy signs, the category and the background. The
// text fields are left alone, so a change of the state during typing moves no cursor and
// overwrites no text.
void MenuItemEditPage::redraw()
{
    const format::Context fc = format::contextOf(this);
    const MenuItemEditState& s = *m_state;
    // While the state is busy the button cannot start a second save.
    m_save->setEnabled(!s.busy());
    m_progress->setVisible(s.busy());
    m_progress->setActive(s.busy());
    // Drinks have no category field, so this whole part is skipped for them.
    if (m_category) {
        const bool none = s.categories().isEmpty();
        m_category->setVisible(!none);
        m_categoryNeeded->setVisible(none);
        ChoiceField::Items items;
        for (const models::EditorCategory& c : s.categories())
            items.emplace_back(QString::number(c.id), c.name);
        // The number of entries decides. With 3 entries against 4 categories, as after adding one
        // from this page, a new choice is made; with 4 against 4 only the selected value is set,
        // and the widget keeps its focus.
        if (m_category->combo()->count() != int(items.size())) {
            // The old choice is remembered before m_category is overwritten, since its parent and
            // its place in the row are needed for the new one.
            auto* old = m_category;
            auto* row = static_cast<QHBoxLayout*>(old->parentWidget()->layout());
            m_category = new ChoiceField(fc.t(QStringLiteral("category")), std::nullopt,
                                         QString::number(s.values().category), items,
                                         [this](QString v) {
                                             m_state->values().category = v.toLongLong();
                                             redraw();
                                         },
                                         old->parentWidget());
            m_category->setObjectName(QStringLiteral("menuItemCategory"));
            row->replaceWidget(old, m_category);
            // Deleted later, because redraw may have been called from this choice's own callback,
            // which still has to return into it.
            old->deleteLater();
            m_category->setVisible(!none);
        } else {
            m_category->setValue(QString::number(s.values().category));
        }
    }
    // buildUi turned on autoFillBackground, so the palette's window colour fills the page. Setting
    // it on each redraw takes it from the theme in force at that time.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ThemeX::cc().pageBg);
    setPalette(pal);
}

// Asks for a name and passes it to the state without leaving the form. The page does not add the
// entry itself: the choice is renewed by redraw, which the state's changed signal runs.
QCoro::Task<> MenuItemEditPage::newCategory()
{
    QPointer<MenuItemEditPage> self(this);
    const format::Context fc = format::contextOf(this);
    menu_parts::AskOptions ask;
    ask.title = fc.t(QStringLiteral("category_add"));
    ask.label = fc.t(QStringLiteral("name"));
    ask.okLabel = fc.t(QStringLiteral("add"));
    ask.submitCloses = false;
    const std::optional<QString> name = co_await menu_parts::askText(this, std::move(ask));
    // self comes first, as the page may have been closed while the question was open. The name is
    // trimmed only for this test, so blanks alone are refused but the state receives the text as
    // it was typed.
    if (!self || !name || name->trimmed().isEmpty())
        co_return;
    co_await m_state->newCategory(*name);
}

// Leaves checking and sending to the state and waits for its answer. On false the page stays open
// with everything typed still in its fields, so the user can correct it and save again.
QCoro::Task<> MenuItemEditPage::save()
{
    QPointer<MenuItemEditPage> self(this);
    const bool saved = co_await m_state->save();
    // The page may have been closed during the wait, so self is tested before finish is called.
    // The true passed here is the result that MenuEditorScreen::editItem tests before it loads the
    // menu again.
    if (self && saved)
        finish(true);
}
