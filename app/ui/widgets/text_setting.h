#pragma once
// A text field that saves itself: 900 ms after the last change, when the
// user submits it, when it loses the focus and when it goes away. A tick in
// the positive colour shows for two seconds after a save the caller
// confirmed. One save runs at a time; a text typed meanwhile is saved after
// it, so the service always ends with the text on screen.
#include "platform/clock.h"

#include "ui/widgets/form_field.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QLabel;
class IconView;

enum class TextKeyboard { Text, Number, Phone, Address };

struct TextSettingOptions {
    std::optional<QString> hint;
    QString prefix;
    int lines = 1;
    std::optional<int> maxLength;
    std::optional<TextKeyboard> keyboard;
};

class TextSetting final : public FormField {
    Q_OBJECT
public:
    using Keyboard = TextKeyboard;
    using Options = TextSettingOptions;
    using SaveFn = std::function<QCoro::Task<bool>(QString text)>;

    static constexpr int kDebounceMs = 900;
    static constexpr int kTickMs = 2000;

    TextSetting(const QString& label, const QString& value, SaveFn save, Options options = {},
                QWidget* parent = nullptr);
    // Leaving with unsaved text saves it once more, without waiting; a failure
    // of that save is reported on the window's snack bar.
    ~TextSetting() override;

    QString text() const;
    void setText(const QString& text); // as if typed
    bool isSaved() const { return m_saved; }
    bool isSaving() const { return m_inFlight; }
    QString lastSaved() const { return m_lastSaved; }
    // Saves now (what submit and losing the focus do).
    void saveNow();
    QWidget* editor() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onEdited();
    void startSave(QString text);
    void setSavedFlag(bool saved);

    SaveFn m_save;
    Options m_options;
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_multi = nullptr;
    IconView* m_tick = nullptr;
    QLabel* m_counter = nullptr;
    QString m_lastSaved;
    bool m_dirty = false; // the text differs from what the service holds, or its save failed
    bool m_saved = false;
    bool m_inFlight = false;
    std::optional<QString> m_queued;
    platform::SingleTimer m_debounce;
    platform::SingleTimer m_tickTimer;
};
