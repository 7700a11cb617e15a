#pragma once
// What the home shell gives the sections inside it, apart from the shell
// itself: a section includes this, never the shell, which includes every
// section.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

// The focus of the chat list's search field, which the shell hands to its
// sections: the chats pane attaches its field, Ctrl+K asks for the focus and
// Escape in the field gives it up.
class SearchFocus final : public QObject {
    Q_OBJECT
public:
    explicit SearchFocus(QObject* parent = nullptr) : QObject(parent) {}

    void attach(QWidget* field);
    QWidget* field() const { return m_field; }
    bool hasFocus() const;
    // Asks for the focus; the field takes it when it is on show.
    void request();
    void release();

signals:
    void focusRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_field;
};

// What the sections may rely on from the shell around them. Only the
// sections see it: pages pushed over the shell (a conversation page, an
// order page, dialogs and sheets) get none, and every caller copes with none.
class ShellScope final : public QObject {
    Q_OBJECT
public:
    // The scope of the shell whose sections hold context, or nullptr.
    static ShellScope* of(const QWidget* context);

    SearchFocus* searchFocus() const { return m_searchFocus; }
    // The shell is 840 logical pixels wide or more.
    bool wide() const { return m_wide; }
    // The current section as the sections learn it: one frame after the shell
    // changed it.
    QString section() const { return m_section; }
    void selectSection(const QString& key);

signals:
    void wideChanged(bool wide);
    void sectionChanged(const QString& key);

private:
    friend class HomeShell;
    ShellScope(QWidget* host, std::function<void(const QString&)> select);
    void setWide(bool wide);
    void setSection(const QString& key);

    SearchFocus* m_searchFocus;
    std::function<void(const QString&)> m_select;
    bool m_wide = false;
    QString m_section;
};
