/*
 * Holds the values of the button form as typed and turns them into a saveButton request. The
 * constructor fills the fields from the stored button, or with defaults for a new one; the setters
 * change them, and params() reads them when save() runs. What a field shows can be a translated or
 * shortened form of the stored text, so params() compares it with what was first shown. save()
 * needs the id from the first answer to ask for translations.
 */
#include "state/hotel/button_edit_state.h"

#include "core/cabinet.h"
#include "l10n/l10n.h"
#include "models/coerce.h"
#include "state/app_state.h"
#include "state/hotel/buttons_screen_state.h"

#include <QPointer>

#include <algorithm>

using models::Json;
using models::RoomButton;
using models::utf8;

// The array size must match the rows: a missing row would leave a null id, which compares equal to
// an empty action value.
const std::array<ButtonEditState::PopupAction, 10> ButtonEditState::kPopupActions = {{
    {"1", "btn_act_reception"},
    {"2", "btn_act_chat"},
    {"3", "btn_act_problem"},
    {"4", "btn_act_taxi"},
    {"5", "btn_act_review"},
    {"6", "btn_act_alarm"},
    {"8", "btn_act_wifi"},
    {"9", "btn_act_service"},
    {"10", "btn_act_dnd"},
    {"12", "btn_act_services"},
}};

// The index is the value held in m_dt and sent as show_datetime, so 3 is date_and_time; a new
// order here would relabel the modes of stored buttons.
const std::array<const char*, 4> ButtonEditState::kDateTimeModes = {"no", "date_only", "time_only", "date_and_time"};

namespace {

bool digitsOnly(const QString& text)
{
    // An empty text passes, so the height can be cleared. QChar::isDigit() would also let in the
    // digits of other scripts.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

bool ButtonEditState::isPopupAction(const QString& id)
{
    return std::any_of(kPopupActions.begin(), kPopupActions.end(),
                       [&](const PopupAction& a) { return id == QLatin1String(a.id); });
}

ButtonEditState::ButtonEditState(AppState& app, std::optional<RoomButton> button, qint64 group, qint64 cols, bool full,
                                 const L10n& texts, QObject* parent)
    : QObject(parent), m_app(app), m_button(std::move(button)), m_group(group), m_cols(cols), m_full(full)
{
    // Preset for a form button too, so that a switch to "popup" finds a valid action.
    m_action = QStringLiteral("1");
    if (!m_button) {
        m_type = QStringLiteral("receipt");
        return;
    }
    const RoomButton& b = *m_button;
    // Shown in the user's language: a standard button that keeps its default
    // label shows the catalogue's title, and saving it untouched sends the
    // stored label back.
    m_initialTitle = buttons_screen::buttonTitle(texts, b);
    m_label = m_initialTitle.left(kMaxLabel);
    m_rType = b.receiptType;
    m_rText = b.receiptText;
    m_submit = b.submitText.left(kMaxSubmit);
    m_height = b.height ? QString::number(*b.height) : QString();
    m_type = b.actionType;
    // A known id such as "8" is selected. An unknown one on a pop-up button, say "14", is selected
    // and also offered as the other action. Any other value, such as the menu's link, leaves the
    // action at "1", and params() takes the link from the stored button.
    if (isPopupAction(b.actionValue)) {
        m_action = b.actionValue;
    } else if (b.actionType == QLatin1String("popup") && !b.actionValue.isEmpty()) {
        // An action of the guest page newer than this program: kept as it is.
        m_action = b.actionValue;
        m_otherAction = b.actionValue;
    }
    m_dt = b.dateTimeMode;
    m_icon = b.iconKey;
    // The empty key is in the icon list, so a button without an icon gets no "other" entry.
    if (!buttons_screen::isIconKey(b.iconKey))
        m_otherIcon = b.iconKey;
}

void ButtonEditState::setLabel(const QString& text) { m_label = text.left(kMaxLabel); }

void ButtonEditState::setSubmitText(const QString& text) { m_submit = text.left(kMaxSubmit); }

bool ButtonEditState::setHeight(const QString& text)
{
    if (!digitsOnly(text))
        return false;
    m_height = text;
    return true;
}

void ButtonEditState::setType(const QString& type)
{
    // Setting the present type emits nothing, so a view that writes its fields back on changed()
    // does not loop.
    if (type == m_type || (type != QLatin1String("popup") && type != QLatin1String("receipt")))
        return;
    // The menu button's link is not a choice.
    if (m_type == QLatin1String("href"))
        return;
    m_type = type;
    emit changed();
}

void ButtonEditState::setAction(const QString& id)
{
    if (id == m_action)
        return;
    m_action = id;
    emit changed();
}

void ButtonEditState::setDateTimeMode(qint64 mode)
{
    if (mode == m_dt)
        return;
    m_dt = mode;
    emit changed();
}

void ButtonEditState::setIcon(const QString& key)
{
    if (key == m_icon)
        return;
    m_icon = key;
    emit changed();
}

void ButtonEditState::setPhotos(const QList<UploadFile>& files)
{
    // An empty list drops the picture picked before.
    m_photos = files.mid(0, 1);
    emit changed();
}

Json ButtonEditState::snapshot() const
{
    // The photo enters as its count, 0 or 1, which tells a picked picture from none.
    return Json::array({utf8(m_label), utf8(m_rType), utf8(m_rText), utf8(m_submit), utf8(m_height), utf8(m_type),
                        utf8(m_action), m_dt, utf8(m_icon), m_photos.size()});
}

Json ButtonEditState::params() const
{
    // Fields foreign to the type go out empty or as 0 while the object keeps them: form texts
    // survive a switch to "popup" and back, but are not sent with a pop-up.
    const bool popup = m_type == QLatin1String("popup");
    const bool receipt = m_type == QLatin1String("receipt");
    // A field still showing what the page opened with sends the stored text:
    // the field holds at most 100 characters, a stored text may be longer.
    QString label = m_label.trimmed();
    // With a stored label of 130 characters the field shows 100; if these are untouched, all 130
    // go back. Both sides are trimmed because the cut can fall right after a space.
    if (m_button && label == m_initialTitle.left(kMaxLabel).trimmed())
        label = m_button->label;
    QString submit = m_submit.trimmed();
    if (m_button && submit == m_button->submitText.left(kMaxSubmit).trimmed())
        submit = m_button->submitText.trimmed();
    QString actionValue;
    if (popup)
        actionValue = m_action;
    else if (m_type == QLatin1String("href"))
        actionValue = m_button ? m_button->actionValue : QString();
    Json p = Json::object();
    // A new button has no id and goes out as 0. The group, columns and width given to the
    // constructor count only for a new one; a stored button keeps its own.
    p["button_id"] = m_button ? m_button->id : 0;
    p["label"] = utf8(label);
    p["action_type"] = utf8(m_type);
    p["action_value"] = utf8(actionValue);
    p["receipt_type"] = receipt ? utf8(m_rType.trimmed()) : std::string();
    p["receipt_text"] = receipt ? utf8(m_rText.trimmed()) : std::string();
    p["show_datetime"] = receipt ? m_dt : 0;
    p["submit_text"] = receipt ? utf8(submit) : std::string();
    p["column_group"] = m_button ? m_button->row : m_group;
    p["full_width"] = (m_button ? m_button->fullWidth : m_full) ? 1 : 0;
    p["row_cols"] = m_button ? m_button->columns : m_cols;
    p["btn_height"] = utf8(m_height.trimmed());
    p["icon_key"] = utf8(m_icon);
    return p;
}

QCoro::Task<> ButtonEditState::save()
{
    // The flag stays up after a success, so a saved page cannot be saved a second time.
    if (m_saving)
        co_return;
    if (m_label.trimmed().isEmpty()) {
        emit refused(QStringLiteral("name_required"));
        co_return;
    }
    QPointer<ButtonEditState> self(this);
    m_saving = true;
    emit changed();
    // Local to the coroutine and not a member, so it lasts through a request even if the page
    // closes meanwhile.
    Cabinet cabinet(m_app.api());
    Json answer;
    try {
        FileParts files;
        if (!m_photos.isEmpty())
            files.emplace_back(QStringLiteral("button_image"), m_photos);
        const QString op = QStringLiteral("saveButton");
        Json fields = params();
        answer = co_await cabinet.run(op, std::move(fields), std::move(files));
    } catch (...) {
        if (!self)
            co_return;
        // Lowered before failed(), so that the user can try again.
        m_saving = false;
        emit changed();
        emit failed(std::current_exception());
        co_return;
    }
    if (!self)
        co_return;
    const qint64 id = models::intOr(models::member(answer, "id"));
    // Without a positive id there is no button to name in the translation request; it is skipped
    // and the save still counts as done.
    if (id > 0) {
        Json p = Json::object();
        p["id"] = id;
        try {
            const QString op = QStringLiteral("translateButton");
            co_await cabinet.run(op, std::move(p));
        } catch (...) {
            // The button is saved; its labels in other languages can be
            // asked for again from the translations page.
        }
        if (!self)
            co_return;
    }
    // The saving flag stays up: the page closes now.
    emit saved();
}
