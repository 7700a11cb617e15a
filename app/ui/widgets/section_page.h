#pragma once
// The frame of the pages opened from the settings and from rooms: an app
// bar with the title and actions, and a body that shows loading, a failure
// with a retry, or a centred, width-limited list of content blocks that can
// be pulled to refresh. The blocks are real widgets that live as long as the
// page, so text being edited survives scrolling and refreshes.
#include "ui/widgets/refresh_area.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>

class FormColumn;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class TextView;
class EmptyState;
class Spinner;
namespace ui {
class LazyList;
}

// The app bar of a page: back button, title, actions; a hairline below.
class AppBar final : public QWidget {
    Q_OBJECT
public:
    explicit AppBar(QString title, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QString title() const;
    void setActions(const QList<QWidget*>& actions);
    // Shown when the page can be left; it asks the page to close.
    void setBackVisible(bool visible);
    bool isBackVisible() const;
    QToolButton* backButton() const { return m_back; }

signals:
    void backRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateBackIcon();
    QToolButton* m_back;
    TextView* m_title;
    class QHBoxLayout* m_actions;
};

// The extended floating button of a page: a glyph and a label on the primary
// colour, over a soft shadow.
class FloatingButton final : public QAbstractButton {
    Q_OBJECT
public:
    FloatingButton(QString icon, const QString& label, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_icon;
};

class SectionPage final : public QWidget {
    Q_OBJECT
public:
    enum class State { Loading, Failed, Content };

    // Content widths: 760 on the pages of hotel setup, administration and
    // support; 1180 on the room page.
    explicit SectionPage(QString title, int contentWidth = 760, QWidget* parent = nullptr);
    // A page that fills screen, the whole of it (the screens of one section
    // page and nothing else).
    static SectionPage* fill(QWidget* screen, QString title, int contentWidth = 760);

    void setTitle(const QString& title);
    void setLoading(bool loading);
    // A failure from the last load (nullptr: none). Loading wins over it.
    void setFailure(std::exception_ptr failure);
    // Whether the failure view tells the failure's text under its title (by
    // default it does); without it the view is the title and the retry.
    void setFailureDetail(bool shown);
    // Where a screen's load stands, at each redraw: the spinner while it
    // loads, else its failure (the failure view built anew only when the
    // failure is another one), else the content. True when the content is to
    // be drawn.
    bool showLoad(bool loading, std::exception_ptr failure);
    void setOnRefresh(ui::RefreshArea::Callback refresh);
    // Replaces the blocks; a block that was there before keeps its widget.
    void setChildren(const QList<QWidget*>& children);
    void addChild(QWidget* child);
    void setActions(const QList<QWidget*>& actions);
    void setFloatingButton(QWidget* button);
    void setContentWidth(int width);
    // A page of one long list: the list scrolls in place of the blocks, with
    // their width limit, pull to refresh and room below for the floating
    // button. The page owns it.
    void setList(ui::LazyList* list);
    ui::LazyList* list() const { return m_list; }

    State state() const;
    AppBar* appBar() const { return m_appBar; }
    EmptyState* failureView() const { return m_failureView; }
    QList<QWidget*> children() const;
    // The width each block gets at the current size.
    int blockWidth() const;
    ui::RefreshArea* refreshArea() const { return m_refresh; }
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateState();
    void placeFab();
    void updateBlockWidth();
    int bottomSpace() const;

    AppBar* m_appBar;
    QStackedLayout* m_body;
    QWidget* m_loadingView;
    Spinner* m_spinner;
    QWidget* m_failureHost;
    EmptyState* m_failureView = nullptr;
    QScrollArea* m_scroll;
    ui::RefreshArea* m_refresh;
    class Column;
    QWidget* m_content;
    Column* m_column;
    QVBoxLayout* m_blocks;
    QList<QPointer<QWidget>> m_children;
    ui::LazyList* m_list = nullptr;
    ui::RefreshArea* m_listArea = nullptr;
    QPointer<QWidget> m_fab;
    ui::RefreshArea::Callback m_onRefresh;
    bool m_loading = false;
    std::exception_ptr m_failure;
    bool m_failureDetail = true;
    int m_contentWidth;
};

// The frame of an editing page, built into page: the app bar with one save
// button, a thin progress bar under it (hidden until saving), and a
// scrolling body with one column of form rows, centred and at most
// formWidth wide. Object names start with namePrefix ("roomSave",
// "roomSaving", "roomEditScroll").
struct EditFrame {
    AppBar* appBar = nullptr;
    QPushButton* save = nullptr;
    QProgressBar* progress = nullptr;
    FormColumn* form = nullptr;
};
EditFrame buildEditFrame(QWidget* page, const QString& title, const QString& saveText, const QString& namePrefix,
                         QMargins margins, int formWidth = 640);
