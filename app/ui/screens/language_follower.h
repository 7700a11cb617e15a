#pragma once
// Screens that stay on show while the user changes the language (the sign-in
// screen, the home shell) keep their texts in step through this helper: the
// root view keeps the same page when only the language changes, so the page
// itself must rewrite its texts.
#include <QObject>
#include <QString>

#include <functional>

class AppState;
class QWidget;

namespace screens {

class LanguageFollower final : public QObject {
    Q_OBJECT
public:
    // Runs retranslate whenever the language in force for widget (its
    // nearest localisation scope) differs from the one it last ran for:
    // after the session or the preferences changed (the root view has put
    // the new language in force by then, as it listens first), and when the
    // widget is moved under another scope or shown. The widget owns the helper.
    LanguageFollower(QWidget* widget, AppState& state, std::function<void()> retranslate);

    // The language the texts were last written in.
    QString language() const { return m_lang; }
    // Checks now; true when retranslate ran.
    bool check();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_widget;
    std::function<void()> m_retranslate;
    QString m_lang;
};

} // namespace screens
