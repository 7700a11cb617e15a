/*
 * Shows the form for one service and copies what is entered into a ServiceEditState, which does
 * the saving. The page is built from the state's values first and connected to it second. From
 * then on text flows only from the fields to the state, while the saving flag and the limit come
 * back to the widgets through redraw. A successful save closes the page with true, the result
 * ServicesScreen::edit waits for before it reloads its list.
 */
#include "ui/screens/admin/service_edit_page.h"

#include "base/async.h"
#include "l10n/l10n.h"
#include "state/admin/service_edit_state.h"
#include "ui/theme.h"
#include "ui/widgets/common.h"
#include "ui/widgets/form_field.h"
#include "ui/widgets/forms.h"
#include "ui/widgets/growing_text_edit.h"
#include "ui/widgets/images_field.h"
#include "ui/widgets/room_chips_field.h"
#include "ui/widgets/switch.h"
#include "ui/widgets/text_field.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using models::HotelService;

// The order of the calls matters: wire and redraw use widgets that buildUi creates, and because
// the fields are filled before they are connected, their first texts are not written back to the
// state as edits. The state is a child of the page and is destroyed with it.
ServiceEditPage::ServiceEditPage(AppState& app, std::optional<HotelService> service, QStringList rooms,
                                 QString currency, QWidget* parent)
    : EditPage(parent),
      m_state(new ServiceEditState(app, std::move(service), std::move(rooms), std::move(currency), this))
{
    buildUi();
    wire();
    redraw();
    guardEdits(m_state);
}

QLineEdit* ServiceEditPage::nameField() const { return ui_.name->edit(); }
QLineEdit* ServiceEditPage::priceField() const { return ui_.price->edit(); }
QLineEdit* ServiceEditPage::maxField() const { return ui_.max->edit(); }

void ServiceEditPage::buildUi()
{
    setObjectName(QStringLiteral("serviceEditPage"));
    setAutoFillBackground(true);
    const L10n t = L10n::of(this);
    const ServiceEditState& s = *m_state;
    const ServiceEditState::Values& v = s.values();

    // A state without a service means a new one, which changes the title here and leaves the list
    // of stored photos below empty.
    FormColumn* form =
        buildFrame(t.t(s.service() ? QStringLiteral("service_edit") : QStringLiteral("service_add")),
                   t.t(QStringLiteral("save")), QStringLiteral("service"), QMargins(16, 16, 16, 24), 640);

    ui_.name = new TextField(t.t(QStringLiteral("service_name")), v.name);
    ui_.name->setObjectName(QStringLiteral("serviceName"));
    ui_.name->edit()->setAccessibleName(t.t(QStringLiteral("service_name")));
    form->addRow(ui_.name);

    auto* descField = new FormField(t.t(QStringLiteral("description")), std::nullopt, 0);
    ui_.description = new GrowingTextEdit(1, 4);
    ui_.description->setObjectName(QStringLiteral("serviceDescription"));
    ui_.description->setText(v.description);
    ui_.description->setAccessibleName(t.t(QStringLiteral("description")));
    descField->setControl(ui_.description);
    form->addRow(descField);

    ui_.price = new TextField(t.t(QStringLiteral("price")), v.price);
    ui_.price->setObjectName(QStringLiteral("servicePrice"));
    ui_.price->edit()->setAccessibleName(t.t(QStringLiteral("price")));
    // The filter works on typing only. The state receives the price as text, exactly as it stands
    // in the field.
    forms::decimalOnly(ui_.price->edit());
    forms::addAffixes(ui_.price->edit(), s.currency());
    form->addRow(ui_.price);

    // The state and the widgets are both destroyed with the page, so the callbacks below hold a
    // guarded pointer and do nothing once the state is gone.
    QPointer<ServiceEditState> state(m_state);
    // Copied, because the photo callback needs the same list again at every pick: the field is
    // redrawn with these stored images plus the files picked.
    const QStringList stored = s.service() ? s.service()->images : QStringList();
    ui_.photos = new ImagesField(stored, {},
                                 [this, state, stored](QList<UploadFile> files) {
                                     if (!state)
                                         return;
                                     // The state takes its copy first. After the std::move in the
                                     // next statement the local list no longer holds the files.
                                     state->setPhotos(files);
                                     ui_.photos->setImages(stored, std::move(files));
                                 },
                                 t.t(QStringLiteral("photos")));
    ui_.photos->setObjectName(QStringLiteral("servicePhotos"));
    form->addRow(ui_.photos);

    // The row hands back its switch through the last argument, so ui_.withDate is null until this
    // call returns.
    form->addRow(ui::switchRow(t.t(QStringLiteral("service_with_date")), t.t(QStringLiteral("service_with_date_hint")),
                               v.withDate,
                               [state](bool on) {
                                   if (state)
                                       state->values().withDate = on;
                               },
                               &ui_.withDate));
    ui_.withDate->setObjectName(QStringLiteral("serviceWithDate"));
    // Unlike the date, the limit goes through a setter of the state: the visibility of the box
    // below depends on it, and redraw reads it back from there.
    form->addRow(ui::switchRow(t.t(QStringLiteral("service_limit")), {}, v.limit,
                               [state](bool on) {
                                   if (state)
                                       state->setLimit(on);
                               },
                               &ui_.limit));
    ui_.limit->setObjectName(QStringLiteral("serviceLimit"));

    // The number and the rooms share one parent, so redraw can hide both with a single call.
    // Hiding does not clear them, and what was typed is there again when the limit is switched
    // back on.
    ui_.limitBox = new QWidget();
    ui_.limitBox->setObjectName(QStringLiteral("serviceLimitBox"));
    auto* limitCol = new QVBoxLayout(ui_.limitBox);
    limitCol->setContentsMargins(0, 0, 0, 0);
    limitCol->setSpacing(14);
    ui_.max = new TextField(t.t(QStringLiteral("service_limit_n")), v.max);
    ui_.max->setObjectName(QStringLiteral("serviceMax"));
    ui_.max->setHelp(t.t(QStringLiteral("zero_no_limit")));
    ui_.max->edit()->setAccessibleName(t.t(QStringLiteral("service_limit_n")));
    // Accepts digits of any number, or none: "12", "007" and an empty field pass, "-1" and "1.5"
    // do not. The validator is given the line edit as its parent because QLineEdit does not take
    // ownership of it.
    ui_.max->edit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ui_.max->edit()));
    // Only a hint for on-screen keyboards; the validator above is what refuses other characters.
    ui_.max->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    limitCol->addWidget(ui_.max);
    ui_.limitRooms = new RoomChipsField(t.t(QStringLiteral("service_limit_rooms")),
                                        t.t(QStringLiteral("service_limit_rooms_hint")), s.rooms(), v.maxRooms,
                                        [state](QStringList rooms) {
                                            if (state)
                                                state->values().maxRooms = std::move(rooms);
                                        });
    ui_.limitRooms->setObjectName(QStringLiteral("serviceLimitRooms"));
    limitCol->addWidget(ui_.limitRooms);
    form->addRow(ui_.limitBox);

    ui_.exclude = new RoomChipsField(t.t(QStringLiteral("exclude_rooms")), t.t(QStringLiteral("exclude_rooms_hint")),
                                     s.rooms(), v.exclude, [state](QStringList rooms) {
                                         if (state)
                                             state->values().exclude = std::move(rooms);
                                     });
    ui_.exclude->setObjectName(QStringLiteral("serviceExcluded"));
    form->addRow(ui_.exclude);
}

void ServiceEditPage::wire()
{
    // The state is the context object of the field connections, so they end with it and the raw
    // pointer in the lambdas is not used afterwards.
    ServiceEditState* s = m_state;
    connect(ui_.name->edit(), &QLineEdit::textChanged, s, [s](const QString& text) { s->values().name = text; });
    // This signal carries no text, so it is read back from the widget.
    connect(ui_.description, &QPlainTextEdit::textChanged, s,
            [this, s] { s->values().description = ui_.description->text(); });
    connect(ui_.price->edit(), &QLineEdit::textChanged, s, [s](const QString& text) { s->values().price = text; });
    connect(ui_.max->edit(), &QLineEdit::textChanged, s, [s](const QString& text) { s->values().max = text; });
    connect(saveButton(), &QAbstractButton::clicked, this,
            [this] { async::spawn(save(), QStringLiteral("service save")); });
    connect(s, &ServiceEditState::changed, this, &ServiceEditPage::redraw);
    // Two kinds of failure reach the user: failed brings an exception that is turned into a
    // message, checkFailed brings the key of a text to translate.
    connect(s, &ServiceEditState::failed, this,
            [this](std::exception_ptr error) { common::showSnack(this, common::errorText(this, error), true); });
    connect(s, &ServiceEditState::checkFailed, this,
            [this](const QString& key) { common::showSnack(this, L10n::of(this).t(key), true); });
}

void ServiceEditPage::redraw()
{
    // Runs at each change of the state. The text fields are left alone on purpose of the one-way
    // flow, so a redraw during typing cannot move the cursor.
    const ServiceEditState& s = *m_state;
    showSaving(s.saving());
    ui_.limit->setOn(s.values().limit);
    ui_.limitBox->setVisible(s.values().limit);
}

QCoro::Task<> ServiceEditPage::save()
{
    // The page may be closed and deleted while the save is under way; the guarded pointer tells
    // whether it may still be touched. When the save returns false the page stays open with its
    // entries.
    QPointer<ServiceEditPage> self(this);
    const bool saved = co_await m_state->save();
    // The save closes the page directly: the guard is not asked.
    if (self && saved)
        finish(true);
}
