#pragma once
// What a page shows when it has nothing to show: EmptyState (an emblem, a
// title, an optional body and action), RefreshableEmpty (the same that can
// be pulled to refresh) and LoadMoreFailed (the last row of a list whose
// next page could not be loaded).
#include "ui/widgets/refresh_area.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;

class EmptyState final : public QWidget {
    Q_OBJECT
public:
    EmptyState(QString icon, QString title, std::optional<QString> body = std::nullopt, QWidget* action = nullptr,
               QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setBody(std::optional<QString> body);
    QString title() const;
    QString body() const;
    QWidget* action() const { return m_action; }

    // The usual action: a tonal "retry" button calling fn.
    static QPushButton* retryButton(const QObject* context, std::function<void()> fn);

private:
    QLabel* m_title;
    QLabel* m_body;
    QWidget* m_action;
};

// The emblem of an empty state: the icon on a tinted disc with two small discs behind.
class EmptyEmblem final : public QWidget {
    Q_OBJECT
public:
    explicit EmptyEmblem(QString icon, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {156, 125}; }
    QString icon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_icon;
};

// An empty list: the empty state in an area 360 pixels high at the top of
// a scrollable list that can be pulled to refresh (also when the view is
// taller, and scrolled when it is shorter).
class RefreshableEmpty final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAreaHeight = 360;

    RefreshableEmpty(ui::RefreshArea::Callback refresh, EmptyState* empty, QWidget* parent = nullptr);
    ui::RefreshArea* refreshArea() const { return m_area; }
    EmptyState* emptyState() const { return m_empty; }

private:
    ui::RefreshArea* m_area;
    EmptyState* m_empty;
};

class LoadMoreFailed final : public QWidget {
    Q_OBJECT
public:
    explicit LoadMoreFailed(std::function<void()> retry, QWidget* parent = nullptr);
    QPushButton* retryButton() const { return m_retry; }

private:
    QPushButton* m_retry;
};

// The glyph that tells "could not load": the cloud without connection.
QString loadFailedIcon();
