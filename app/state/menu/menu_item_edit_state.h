#pragma once
// What the dish and drink editor holds and sends, without a widget: the
// fields of one dish or drink (a new one when none is given), its option
// groups, the photos picked, and for a dish its category (one can be
// created on the spot), volume and unit, the for-bar flag and the rooms
// where it is not offered. A save checks the fields in order, then sends
// one operation ("add-menu", "edit-menu", "add-drink", "edit-drink"): JSON,
// or a form when photos go along.
#include "base/upload_file.h"
#include "core/cabinet.h"
#include "models/menu_editor.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

class AppState;

class MenuItemEditState final : public QObject {
    Q_OBJECT
public:
    // Groups and choices the editor lets an item have at most.
    static constexpr int kMaxGroups = 6;
    static constexpr int kMaxChoices = 20;

    // What the form holds, as typed.
    struct Values {
        QString name;
        QString description;
        QString price;
        QString volume;
        QString unit = QStringLiteral("g");
        qint64 category = 0;
        bool forBar = false;
        QStringList exclude;
        QList<models::OptionGroup> options;
    };

    MenuItemEditState(AppState& app, std::optional<models::EditorItem> item, bool drinks,
                      models::MenuEditorData data, QObject* parent = nullptr);

    const std::optional<models::EditorItem>& item() const { return m_item; }
    bool drinks() const { return m_drinks; }
    const models::MenuEditorData& data() const { return m_data; }
    const QList<models::EditorCategory>& categories() const { return m_cats; }
    // The unit codes offered: the server's, else a standard set.
    QStringList units() const;
    // The units offered when the editor's data names none.
    static const QStringList& defaultUnits();
    Values& values() { return m_values; }
    const Values& values() const { return m_values; }
    const QList<UploadFile>& photos() const { return m_photos; }
    void setPhotos(QList<UploadFile> photos);
    bool busy() const { return m_busy; }

    // What the leave guard compares: the typed texts, the choices, the groups
    // as written and the number of photos picked.
    models::Json snapshot() const;

    // --- Option groups ------------------------------------------------------
    // Adding and removing go through these, so that each choice keeps the
    // text typed into its surcharge field: the fields are made anew from
    // here after every change of the groups' shape. The view redraws.
    // A new group: single choice, not required, no limit, one empty choice.
    void addGroup();
    void removeGroup(int group);
    void addChoice(int group);
    // Only while the group keeps a choice.
    void removeChoice(int group, int choice);
    // A surcharge as typed: the choice takes the number it reads as, or -1
    // (which the check refuses) when it does not read.
    void setSurcharge(int group, int choice, const QString& text);
    // What a surcharge field shows: the text typed, while it still reads as
    // the choice's surcharge; otherwise the surcharge written out.
    QString surchargeText(int group, int choice) const;
    // A stored surcharge as its field starts: empty for 0, else its digits
    // (integer digits when it is whole, else the shortest decimal text; a
    // negative one from the server shows as it is, so the refusal of the
    // check can be seen).
    static QString surchargeShown(double price);

    // Creates a category on the server at once and selects it when the
    // answer names a positive id. A refusal is told through failed().
    QCoro::Task<> newCategory(QString name);
    // Checks, then sends; true once the server took it. A failed check or a
    // refusal is told through failed() (an ApiException-free check failure
    // comes as checkFailed with its text key).
    QCoro::Task<bool> save();

    // The key of the first check that fails, empty when all pass.
    QString check() const;
    // Whether every group has a name and choices, and every choice a name and
    // a surcharge that is not negative (an unreadable one is kept as -1).
    static bool optionsValid(const QList<models::OptionGroup>& groups);
    // The operation and its parameters, in the order the server reads them.
    // None when a number does not read (check() first).
    static std::optional<std::pair<QString, models::Json>> request(const std::optional<models::EditorItem>& item,
                                                                   bool drinks, const Values& values);
    // The groups as the one JSON text the server takes.
    static QString optionsText(const QList<models::OptionGroup>& groups);

signals:
    void changed();
    void failed(std::exception_ptr error);
    // A check that failed: the text key to show.
    void checkFailed(const QString& key);

private:
    AppState& m_app;
    std::optional<models::EditorItem> m_item;
    bool m_drinks;
    models::MenuEditorData m_data;
    QList<models::EditorCategory> m_cats;
    Values m_values;
    // Beside each choice of m_values.options, its surcharge as typed.
    QList<QStringList> m_surcharges;
    QList<UploadFile> m_photos;
    bool m_busy = false;
};
