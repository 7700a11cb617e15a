/*
 * Lists the hotels of a user's record in a sheet and switches the session to the one picked. The
 * rows are built first, and a click on one finishes the modal frame with that hotel's id. The
 * coroutine waits for this result and passes a different id to the session. The waiting part holds
 * its view and session through guarded pointers, since either may be gone when it resumes.
 */
#include "ui/screens/shell/object_switcher.h"

#include "l10n/l10n.h"
#include "state/app_state.h"
#include "ui/screens/shell/home_shell.h"
#include "ui/theme.h"
#include "ui/widgets/asking_button.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/bottom_sheet.h"
#include "ui/widgets/common.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/text_view.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace home_shell {
namespace {

// One hotel of the sheet: its avatar, its name and, for the current one, a
// tick. Its check state is the current hotel's, never the click's.
class ObjectRow final : public ui::AskingButton {
public:
    ObjectRow(const models::ObjectRef& hotel, bool current, QWidget* parent) : ui::AskingButton(Face::Selects, parent)
    {
        setObjectName(QStringLiteral("object_%1").arg(hotel.id));
        setText(hotel.name);
        setAccessibleName(hotel.name);
        setCheckable(true);
        setChecked(current);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(22, 10, 22, 10);
        row->setSpacing(14);
        auto* avatar = new Avatar(hotel.name, hotel.logo, hotel.id, 36, this);
        // The avatar, like the name below, lets mouse events through, so that a press on it
        // reaches the row and counts as a click.
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(avatar);
        auto* name = TextView::line(hotel.name, this);
        name->setTextFont(theme::font(15, 600));
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(name, 1);
        if (current) {
            auto* tick = new IconView(QStringLiteral("check"), 22, QStringLiteral("primary"), this);
            tick->setObjectName(QStringLiteral("currentTick"));
            row->addWidget(tick);
        }
    }
    // The width comes from the row's layout by way of the base hint; the height is fixed at 56.
    QSize sizeHint() const override { return {QAbstractButton::sizeHint().width(), 56}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        ui::paintRowGround(p, *this, QRectF(rect()).adjusted(8, 2, -8, -2));
    }
};

// The session of the shell around context, else the running program's.
AppState* sessionOf(const QWidget* context)
{
    // The search starts at context itself and goes up, so the nearest shell wins. A null context
    // goes straight to the fallback.
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        if (const auto* shell = qobject_cast<const HomeShell*>(w))
            return &shell->state();
    }
    return AppState::I;
}

} // namespace

ui::ModalFrame* openObjectSheet(QWidget* context, const models::Me& me)
{
    const L10n texts = L10n::of(context);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("objectSwitcher"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 12);
    col->setSpacing(0);
    const QString title = texts.t(QStringLiteral("objects"));
    col->addWidget(ui::sheetTitle(title, content));
    content->setAccessibleName(title);
    // The rows are kept with their ids because a click needs the frame to finish, and the frame
    // exists only after the content is built.
    QList<QPair<ObjectRow*, qint64>> rows;
    for (const models::ObjectRef& hotel : me.objects) {
        auto* row = new ObjectRow(hotel, hotel.id == me.company.id, content);
        col->addWidget(row);
        rows.append({row, hotel.id});
    }
    ui::ModalFrame* frame = ui::openSheet(context, content, 520);
    for (const auto& [row, id] : rows)
        ui::finishOnClick(row, frame, [id] { return QVariant::fromValue(id); });
    if (!rows.isEmpty())
        rows.first().first->setFocus(Qt::OtherFocusReason);
    return frame;
}

QCoro::Task<> showObjectSwitcher(QWidget* context)
{
    QPointer<QWidget> view(context);
    QPointer<AppState> state(sessionOf(context));
    if (!state || !state->me() || state->me()->objects.size() <= 1)
        co_return;
    // A copy, so that the comparison after the wait uses the record the sheet was built from, even
    // if the session has taken another one meanwhile.
    const models::Me me = *state->me();
    const ui::Completion<QVariant> result = openObjectSheet(context, me)->result();
    const QVariant chosen = co_await result;
    // An invalid value means the sheet was dismissed. The session is checked again because it may
    // have been destroyed while the sheet was open.
    if (!chosen.isValid() || !state)
        co_return;
    const qint64 id = chosen.toLongLong();
    // The hotel in use stays as it is, without asking the service.
    if (id == me.company.id)
        co_return;
    std::exception_ptr failure;
    try {
        co_await state->switchObject(id);
    } catch (...) {
        failure = std::current_exception();
    }
    // Without a view there is nowhere to show the snack, so the failure ends here quietly.
    if (failure && view)
        common::showSnack(view, common::errorText(view, failure), true);
}

} // namespace home_shell
