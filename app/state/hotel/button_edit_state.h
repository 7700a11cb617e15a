#pragma once
// What the button editor edits and saves, without a widget: an own button
// of the guest page or any listed one (standard buttons included): its
// label, what it does (a pop-up action of the guest page, a form the guest
// submits, or the standard menu button's fixed link), the form's texts, an
// icon, a height and a picture.
//
// The view pushes every edit in through the setters; a save ends in saved(),
// refused() (a text key: nothing was sent) or failed().
#include "base/upload_file.h"
#include "models/room_button.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <exception>
#include <optional>

class AppState;
class L10n;

class ButtonEditState final : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxLabel = 100;
    static constexpr int kMaxSubmit = 100;

    // The guest page's pop-up actions, in the chooser's order: the id sent
    // and its text key. There is no 7 and no 11.
    struct PopupAction {
        const char* id;
        const char* titleKey;
    };
    static const std::array<PopupAction, 10> kPopupActions;
    static bool isPopupAction(const QString& id);
    // The form's date-time modes, 0 to 3, by text key.
    static const std::array<const char*, 4> kDateTimeModes;

    // No button: a new own button in row group, with the row's layout.
    // texts: the language the page is shown in, for the label it starts with.
    ButtonEditState(AppState& app, std::optional<models::RoomButton> button, qint64 group, qint64 cols, bool full,
                    const L10n& texts, QObject* parent = nullptr);

    const std::optional<models::RoomButton>& button() const { return m_button; }
    bool isNew() const { return !m_button; }
    bool isStandard() const { return m_button && m_button->standard; }
    // The label the page opened with: the title the button is shown under.
    const QString& initialTitle() const { return m_initialTitle; }

    const QString& label() const { return m_label; }
    const QString& receiptType() const { return m_rType; }
    const QString& receiptText() const { return m_rText; }
    const QString& submitText() const { return m_submit; }
    const QString& height() const { return m_height; }
    const QString& type() const { return m_type; }
    const QString& action() const { return m_action; }
    qint64 dateTimeMode() const { return m_dt; }
    const QString& icon() const { return m_icon; }
    const QList<UploadFile>& photos() const { return m_photos; }
    bool saving() const { return m_saving; }
    // A stored action id or icon key this program does not know: offered
    // as "other" and kept unless the user picks another. Empty for none.
    const QString& otherAction() const { return m_otherAction; }
    const QString& otherIcon() const { return m_otherIcon; }

    void setLabel(const QString& text);
    void setReceiptType(const QString& text) { m_rType = text; }
    void setReceiptText(const QString& text) { m_rText = text; }
    void setSubmitText(const QString& text);
    // Only digits are taken; anything else leaves the height as it was.
    bool setHeight(const QString& text);
    // "popup" or "receipt" ("href" only stays); changed() follows.
    void setType(const QString& type);
    void setAction(const QString& id);
    void setDateTimeMode(qint64 mode);
    void setIcon(const QString& key);
    // Keeps the first picked file only.
    void setPhotos(const QList<UploadFile>& files);

    // The ten values the discard guard compares.
    models::Json snapshot() const;
    // What "saveButton" sends after "op", in this order.
    models::Json params() const;
    // Checks, saves, then asks for the label's translations. Never raises.
    QCoro::Task<> save();

signals:
    void changed();
    void saved();
    void refused(const QString& key);
    void failed(std::exception_ptr error);

private:
    AppState& m_app;
    std::optional<models::RoomButton> m_button;
    qint64 m_group;
    qint64 m_cols;
    bool m_full;
    QString m_initialTitle;
    QString m_label;
    QString m_rType;
    QString m_rText;
    QString m_submit;
    QString m_height;
    QString m_type;
    QString m_action;
    qint64 m_dt = 0;
    QString m_icon;
    QString m_otherAction;
    QString m_otherIcon;
    QList<UploadFile> m_photos;
    bool m_saving = false;
};
