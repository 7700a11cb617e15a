#pragma once
// The page on which the hotel translates the name (and for most kinds the
// description) of one item of its guest offer into every language of the
// application but its own: the view of TranslationsPageState (app/state).
// The editing pages of hotel setup and administration push it; it returns
// no result and closes itself after a save, or at once when nothing changed.
//
// It stands beside the screens rather than in the kit because it loads and
// saves through the session's server client, which the kit does not know.
#include "ui/widgets/navigator.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

class AppState;
class DiscardGuard;
class GrowingTextEdit;
class QLineEdit;
class QPushButton;
class SectionPage;
class TranslationsPageState;

class TranslationsPage final : public ui::Page {
    Q_OBJECT
public:
    // type: "service", "category", "menu", "drink" or "button"; title: the
    // item's name in the hotel's language. Descriptions are shown only with
    // withDescription and never for buttons.
    TranslationsPage(AppState& app, QString type, qint64 id, QString title, bool withDescription,
                     QWidget* parent = nullptr);

    TranslationsPageState* state() const { return m_state; }
    bool showsDescriptions() const { return m_withDescription; }
    SectionPage* sectionPage() const { return m_page; }
    // The save button of the app bar; nullptr while it is not shown.
    QPushButton* saveButton() const { return m_save; }
    QLineEdit* nameField(const QString& lang) const { return m_nameFields.value(lang); }
    GrowingTextEdit* descriptionField(const QString& lang) const { return m_descriptionFields.value(lang); }
    DiscardGuard* discardGuard() const { return m_guard; }

    // What the save button does.
    QCoro::Task<> save();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildUi();
    void wire();
    void redraw();
    void buildFields();
    void fillFields();

    AppState& m_app;
    TranslationsPageState* m_state;
    QString m_title;
    bool m_withDescription;
    bool m_started = false;

    SectionPage* m_page = nullptr;
    QPushButton* m_save = nullptr;
    DiscardGuard* m_guard = nullptr;
    QHash<QString, QLineEdit*> m_nameFields;
    QHash<QString, GrowingTextEdit*> m_descriptionFields;
};
