/*
 * Builds the form for one button and keeps it in step with a ButtonEditState. Edits go from the
 * widgets to the state's setters, and the state's changed signal leads back to redraw, which shows
 * the rows that fit the type and sets choices, icon and pictures. The constructor's order matters:
 * the state comes first because buildUi reads its values, and wire comes after buildUi because it
 * connects the fields made there. Saving runs as a coroutine in the state; its saved signal closes
 * the page with true, while refused and failed show a message and leave the page open.
 */
#include "ui/screens/hotel/button_edit_page.h"

#include "base/async.h"
#include "l10n/l10n.h"
#include "state/hotel/button_edit_state.h"
#include "state/hotel/buttons_screen_state.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widgets/asking_button.h"
#include "ui/widgets/choice_field.h"
#include "ui/widgets/common.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/form_field.h"
#include "ui/widgets/images_field.h"
#include "ui/widgets/text_field.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using models::RoomButton;

namespace {

constexpr int kFormWidth = 640;

// One choice of the icon chooser: the glyph in a rounded chip. The form's
// icon decides which is selected, never the click.
class IconChip final : public ui::AskingButton {
public:
    // The key also makes the object name, and an empty key becomes iconChip_none so that this chip
    // has a full name too. The tip serves as the accessible name because the chip paints a glyph
    // and carries no text.
    IconChip(const QString& key, const QString& glyph, const QString& tip, QWidget* parent = nullptr)
        : ui::AskingButton(Face::Selects, parent), key(key), m_glyph(glyph)
    {
        setObjectName(QStringLiteral("iconChip_") + (key.isEmpty() ? QStringLiteral("none") : key));
        setCheckable(true);
        setToolTip(tip);
        setAccessibleName(tip);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        setFixedSize(52, 40);
    }
    // Handed to setIcon on a click, and compared with the state's icon in redraw to find the chip
    // to check.
    QString key;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ChatColors& cc = ThemeX::cc();
        // The half pixel inset puts a 1 px outline on pixel centres, so it stays sharp and is not
        // cut at the edge. A chip of 52 by 40 gets a shape from 0.5 to 51.5 across.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(isChecked() ? cc.chipSelectedEdge : cc.fieldStroke, isChecked() ? 1.5 : 1));
        // Being checked wins over hover and focus, so the selected chip keeps its fill under the
        // pointer.
        p.setBrush(isChecked() ? cc.chipSelectedBg : (underMouse() || hasFocus()) ? cc.subtleFill : cc.cardBg);
        p.drawRoundedRect(r, 10, 10);
        icons::paint(p, m_glyph, isChecked() ? cc.chipSelectedText : cc.textBody,
                     QRectF(r.center().x() - 11, r.center().y() - 11, 22, 22));
    }

private:
    QString m_glyph;
};

// Plain text format keeps a translation with markup characters from being read as rich text. The
// label is made without a parent; the layout it is added to gives it one.
QLabel* caption(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(theme::font(13, 500));
    theme::setColorRole(label, "textBody");
    return label;
}

// The items are the table's actions in table order, then the other value if there is one, so that
// this value can be shown as the current choice too. An empty other adds nothing.
ChoiceField::Items popupItems(const L10n& t, const QString& other)
{
    ChoiceField::Items items;
    for (const ButtonEditState::PopupAction& a : ButtonEditState::kPopupActions)
        items.emplace_back(QString::fromLatin1(a.id), t.t(QString::fromLatin1(a.titleKey)));
    if (!other.isEmpty())
        items.emplace_back(other, t.t(QStringLiteral("btn_other"), {{QStringLiteral("value"), other}}));
    return items;
}

} // namespace

ButtonEditPage::ButtonEditPage(AppState& app, std::optional<RoomButton> button, qint64 group, qint64 cols, bool full,
                               QWidget* parent)
    : EditPage(parent)
{
    // The label starts as the title in the language of the window the page
    // is built in.
    m_state = new ButtonEditState(app, std::move(button), group, cols, full, L10n::of(this), this);
    buildUi();
    wire();
    redraw();
    guardEdits(m_state);
}

// Creates the rows in the order they stand in the form and fills them from the state. The rows for
// popup and receipt are both made, whatever the type is now, and redraw hides those that do not
// apply, so a change of type needs no rebuilding.
void ButtonEditPage::buildUi()
{
    setObjectName(QStringLiteral("buttonEditPage"));
    setAutoFillBackground(true);
    const L10n t = L10n::of(this);
    const ButtonEditState& s = *m_state;

    FormColumn* form =
        buildFrame(t.t(s.isNew() ? QStringLiteral("btn_add") : QStringLiteral("btn_edit")), t.t(QStringLiteral("save")),
                   QStringLiteral("button"), QMargins(16, 16, 16, 24), kFormWidth);

    // The callbacks of the choices copy this guarded pointer. It turns null when the state is
    // destroyed, and a late call then does nothing.
    QPointer<ButtonEditState> state(m_state);
    ui_.label = new TextField(t.t(QStringLiteral("button_label")), s.label(), {std::nullopt, ButtonEditState::kMaxLabel, true});
    ui_.label->setObjectName(QStringLiteral("buttonLabel"));
    if (s.isStandard())
        ui_.label->setHelp(t.t(QStringLiteral("btn_label_default_hint")));
    form->addRow(ui_.label);

    // One of two widgets is made here: a read-only box for href, a choice for the rest. The other
    // pointer stays null, so code that uses ui_.type or ui_.fixedType has to test it first, as
    // redraw does.
    if (s.type() == QLatin1String("href")) {
        ui_.fixedType = new TextField(t.t(QStringLiteral("btn_action_type")), t.t(QStringLiteral("btn_type_menu")));
        ui_.fixedType->setObjectName(QStringLiteral("buttonFixedType"));
        ui_.fixedType->edit()->setReadOnly(true);
        form->addRow(ui_.fixedType);
    } else {
        ui_.type = new ChoiceField(t.t(QStringLiteral("btn_action_type")), std::nullopt, s.type(),
                                   {{QStringLiteral("popup"), t.t(QStringLiteral("btn_type_popup"))},
                                    {QStringLiteral("receipt"), t.t(QStringLiteral("btn_type_receipt"))}},
                                   [state](QString v) {
                                       if (state)
                                           state->setType(v);
                                   });
        ui_.type->setObjectName(QStringLiteral("buttonType"));
        form->addRow(ui_.type);
    }
    ui_.action = new ChoiceField(t.t(QStringLiteral("btn_action")), std::nullopt, s.action(),
                                 popupItems(t, s.otherAction()), [state](QString v) {
                                     if (state)
                                         state->setAction(v);
                                 });
    ui_.action->setObjectName(QStringLiteral("buttonAction"));
    form->addRow(ui_.action);

    ui_.rType = new TextField(t.t(QStringLiteral("btn_receipt_type")), s.receiptType(),
                              {t.t(QStringLiteral("btn_receipt_type_hint")), 0, false});
    ui_.rType->setObjectName(QStringLiteral("buttonReceiptType"));
    form->addRow(ui_.rType);
    ui_.rText = new TextField(t.t(QStringLiteral("btn_receipt_text")), s.receiptText(),
                              {t.t(QStringLiteral("btn_receipt_text_hint")), 0, false});
    ui_.rText->setObjectName(QStringLiteral("buttonReceiptText"));
    form->addRow(ui_.rText);
    ChoiceField::Items modes;
    // A mode's index in the table is its value, carried as text because the choice works with
    // strings. Index 1 becomes the item "1", and the callback turns it back into the number 1.
    // Reordering the table would therefore change what a stored number means.
    for (std::size_t i = 0; i < ButtonEditState::kDateTimeModes.size(); ++i)
        modes.emplace_back(QString::number(i), t.t(QString::fromLatin1(ButtonEditState::kDateTimeModes[i])));
    ui_.dt = new ChoiceField(t.t(QStringLiteral("btn_datetime")), std::nullopt, QString::number(s.dateTimeMode()),
                             modes, [state](QString v) {
                                 if (state)
                                     state->setDateTimeMode(v.toLongLong());
                             });
    ui_.dt->setObjectName(QStringLiteral("buttonDateTime"));
    form->addRow(ui_.dt);
    ui_.submit = new TextField(t.t(QStringLiteral("btn_submit_text")), s.submitText(),
                               {t.t(QStringLiteral("send")), ButtonEditState::kMaxSubmit, true});
    ui_.submit->setObjectName(QStringLiteral("buttonSubmitText"));
    form->addRow(ui_.submit);

    auto* iconBox = new QWidget();
    iconBox->setObjectName(QStringLiteral("buttonIcons"));
    auto* iconCol = new QVBoxLayout(iconBox);
    iconCol->setContentsMargins(0, 0, 0, 0);
    iconCol->setSpacing(8);
    iconCol->addWidget(caption(t.t(QStringLiteral("btn_icon"))));
    auto* chips = new QWidget(iconBox);
    auto* flow = new FlowLayout(chips, 8, 8);
    for (const buttons_screen::IconKey& k : buttons_screen::kIconKeys) {
        const QString key = QString::fromLatin1(k.key);
        auto* chip = new IconChip(key, QString::fromLatin1(k.glyph),
                                  key.isEmpty() ? t.t(QStringLiteral("btn_icon_none")) : key, chips);
        flow->addWidget(chip);
        ui_.icons.append(chip);
    }
    if (!s.otherIcon().isEmpty()) {
        // A key this program does not know: kept until another is picked.
        auto* chip = new IconChip(s.otherIcon(), QStringLiteral("smart_button"),
                                  t.t(QStringLiteral("btn_other"), {{QStringLiteral("value"), s.otherIcon()}}), chips);
        // Replaces the name the constructor made from the key, so this chip has the same name
        // whatever key it holds.
        chip->setObjectName(QStringLiteral("iconChip_other"));
        flow->addWidget(chip);
        ui_.icons.append(chip);
    }
    iconCol->addWidget(chips);
    form->addRow(iconBox);

    ui_.height = new TextField(t.t(QStringLiteral("btn_height")), s.height(), {t.t(QStringLiteral("auto")), 0, false});
    ui_.height->setObjectName(QStringLiteral("buttonHeight"));
    ui_.height->setHelp(QString::fromUtf8("40\u2013200 px"));
    ui_.height->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    // The digits hint above merely suggests a keyboard; the validator is what stops other
    // characters from being typed. Its pattern also matches an empty text and sets no range, so
    // the limits in the help text are not its concern.
    ui_.height->edit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ui_.height->edit()));
    form->addRow(ui_.height);

    // Holds one picture at most. It stays empty for a new button, which has no model to ask, and
    // for a button without a picture.
    QStringList existing;
    if (s.button())
        if (const std::optional<QString> picture = s.button()->picture())
            existing << *picture;
    ui_.photo = new ImagesField(existing, {}, [state](QList<UploadFile> files) {
        if (state)
            state->setPhotos(files);
    }, t.t(QStringLiteral("btn_photo")));
    ui_.photo->setObjectName(QStringLiteral("buttonPhoto"));
    form->addRow(ui_.photo);
}

// Needs the fields from buildUi. The choices and the photo field are missing here because they
// were given their callbacks when they were built.
void ButtonEditPage::wire()
{
    connect(m_state, &ButtonEditState::changed, this, &ButtonEditPage::redraw);
    connect(ui_.label, &TextField::textChanged, m_state, &ButtonEditState::setLabel);
    connect(ui_.rType, &TextField::textChanged, m_state, &ButtonEditState::setReceiptType);
    connect(ui_.rText, &TextField::textChanged, m_state, &ButtonEditState::setReceiptText);
    connect(ui_.submit, &TextField::textChanged, m_state, &ButtonEditState::setSubmitText);
    connect(ui_.height, &TextField::textChanged, m_state, [this](const QString& text) {
        // The validator lets only digits in; text set from elsewhere is
        // held to the same rule.
        if (!m_state->setHeight(text)) {
            // The state refused the text, so its own height goes back into the box. The line
            // edit's signals are blocked meanwhile, or the restored text would arrive as one more
            // edit.
            const QSignalBlocker block(ui_.height->edit());
            ui_.height->edit()->setText(m_state->height());
        }
    });
    // The casts to IconChip here and in redraw rely on buildUi putting nothing else into
    // ui_.icons.
    for (QAbstractButton* chip : ui_.icons) {
        connect(chip, &QAbstractButton::clicked, m_state, [this, chip] {
            m_state->setIcon(static_cast<IconChip*>(chip)->key);
            // Redraws even if the icon did not change: a click on the chip already selected must
            // leave it checked, and the state may have no change to report then.
            redraw();
        });
    }
    // A click handler cannot wait, so the save is spawned. Its outcome comes back through the
    // three signals connected below.
    connect(saveButton(), &QAbstractButton::clicked, this,
            [this] { async::spawn(save(), QStringLiteral("button save")); });
    connect(m_state, &ButtonEditState::refused, this,
            [this](const QString& key) { common::showSnack(this, L10n::of(this).t(key), true); });
    connect(m_state, &ButtonEditState::failed, this,
            [this](std::exception_ptr error) { common::showSnack(this, common::errorText(this, error), true); });
    // The true becomes the result of the page, which ButtonsScreen::edit takes as its cue to load
    // the rows again.
    connect(m_state, &ButtonEditState::saved, this, [this] { finish(true); });
}

// Can run any number of times, as it sets widgets from the state and adds nothing. The text fields
// are left alone: they already hold what was typed, and setting their text here would move the
// cursor while the user types.
void ButtonEditPage::redraw()
{
    const ButtonEditState& s = *m_state;
    // For href both flags are false, so the action choice and the receipt rows are all hidden.
    const bool popup = s.type() == QLatin1String("popup");
    const bool receipt = s.type() == QLatin1String("receipt");
    if (ui_.type)
        ui_.type->setValue(s.type());
    ui_.action->setVisible(popup);
    ui_.action->setValue(s.action());
    ui_.rType->setVisible(receipt);
    ui_.rText->setVisible(receipt);
    ui_.dt->setVisible(receipt);
    ui_.dt->setValue(QString::number(s.dateTimeMode()));
    ui_.submit->setVisible(receipt);
    // Sets every chip by comparison, so the former choice is cleared in the same pass that checks
    // the new one.
    for (QAbstractButton* chip : ui_.icons)
        chip->setChecked(static_cast<IconChip*>(chip)->key == s.icon());
    QStringList existing;
    if (s.button())
        if (const std::optional<QString> picture = s.button()->picture())
            existing << *picture;
    ui_.photo->setImages(existing, s.photos());
    showSaving(s.saving());
}

// Gives no result of its own; whether the save worked is told by the state's signals.
QCoro::Task<> ButtonEditPage::save() { co_await m_state->save(); }
