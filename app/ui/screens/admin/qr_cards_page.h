#pragma once
// The QR codes of the rooms: a room's code in a dialog (as the server
// renders it, with the guest link to copy and the image to save), and the
// QR cards page (the views of RoomQrState and QrCardsState, app/state):
// card templates with their previews in a grid, the card language, and the
// job that has the server draw every room's card and saves the archive.
#include "models/managed_room.h"
#include "ui/widgets/asking_button.h"
#include "ui/widgets/navigator.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QPointer>

#include <optional>

class AppBar;
class AppState;
class ChoiceField;
class EmptyState;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;
class QrCardsState;
class RoomQrState;
class Spinner;

// The square of a room's code: the PNG on white with a margin of 8, at the
// largest whole-number scale that fits, never smoothed (a smoothed code
// blurs its modules); a spinner before it comes, the failure's text after.
class QrSquare final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 240;
    static constexpr int kMargin = 8;

    explicit QrSquare(QWidget* parent = nullptr);
    void setImage(const QImage& image);
    void setFailure(const QString& text);
    // The rectangle the image is drawn in, and whether it is scaled smoothly
    // (only an image larger than the square is).
    QRect imageRect() const;
    bool smooth() const;
    QSize sizeHint() const override { return {kSide, kSide}; }
    // The whole-number scale of an image of this size in the square; 0 when
    // it must shrink.
    static int scaleFor(QSize image);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    QString m_failure;
    Spinner* m_spinner;
};

// The dialog's content (tests reach its parts through it).
class RoomQrDialog final : public QWidget {
    Q_OBJECT
public:
    RoomQrDialog(AppState& app, models::ManagedRoom room, QWidget* parent = nullptr);
    RoomQrState* state() const { return m_state; }
    QrSquare* square() const { return m_square; }
    QLabel* link() const { return m_link; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* doneButton() const { return m_done; }
    QAbstractButton* copyButton() const { return m_copy; }

private:
    void redraw();
    RoomQrState* m_state;
    QrSquare* m_square;
    QLabel* m_link;
    QAbstractButton* m_copy;
    QPushButton* m_save;
    QPushButton* m_done;
};

namespace qr_cards_page {

// Shows a room's QR dialog and returns when it is closed.
QCoro::Task<> showRoomQr(QWidget* context, AppState& app, models::ManagedRoom room);

} // namespace qr_cards_page

// One template of the catalogue with its preview. The chosen design is the
// current choice: drawn with a tick, read as selected.
class QrTemplateTile final : public ui::AskingButton {
    Q_OBJECT
public:
    static constexpr int kDecodeWidth = 360;

    // key: the preview's key in the cache (QrCardsState::previewKey).
    QrTemplateTile(AppState& app, QString key, QString templateId, QString name, QString lang, QString version,
                   std::optional<QString> badge, bool chosen, QWidget* parent = nullptr);

    // The tile's identity: the template and the card language.
    const QString& identity() const { return m_identity; }
    const QString& key() const { return m_key; }
    const QString& name() const { return m_name; }
    const std::optional<QString>& badge() const { return m_badge; }
    bool isChosen() const { return isChecked(); }
    void setChosen(bool chosen);
    bool hasPreview() const { return !m_preview.isNull(); }
    const QImage& preview() const { return m_preview; }
    bool failed() const { return m_failed; }

    // Decodes image bytes at a width of kDecodeWidth.
    static QImage decode(const QByteArray& bytes);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect previewRect() const;

    QString m_identity;
    QString m_key;
    QString m_name;
    std::optional<QString> m_badge;
    QImage m_preview;
    bool m_failed = false;
    Spinner* m_spinner;
};

// The tiles in columns of about 170 pixels (2 to 6), each cell of the cards'
// shape, 10 pixels apart.
class QrTemplateGrid final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kCellRatio = 0.6070588235294118; // width / height
    static constexpr int kSpacing = 10;

    explicit QrTemplateGrid(QWidget* parent = nullptr);
    void setTiles(const QList<QrTemplateTile*>& tiles);
    const QList<QPointer<QrTemplateTile>>& tiles() const { return m_tiles; }
    int columns() const { return columnsFor(width()); }
    static int columnsFor(int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    QList<QPointer<QrTemplateTile>> m_tiles;
};

class QrCardsPage final : public ui::Page {
    Q_OBJECT
public:
    // The printing tips, "qr_tip_1" to "qr_tip_<kTipCount>".
    static constexpr int kTipCount = 4;

    explicit QrCardsPage(AppState& app, QWidget* parent = nullptr);

    QrCardsState* state() const { return m_state; }
    AppBar* appBar() const { return ui_.appBar; }
    QrTemplateGrid* grid() const { return ui_.grid; }
    ChoiceField* languageField() const { return ui_.language; }
    QLabel* statusLine() const { return ui_.status; }
    QPushButton* rawButton() const { return ui_.raw; }
    QPushButton* downloadButton() const { return ui_.download; }
    QProgressBar* progress() const { return ui_.progress; }
    EmptyState* failureView() const { return ui_.failure; }
    // Loading, failed or the catalogue.
    QWidget* currentView() const;

private:
    void buildUi();
    void wire();
    void redraw();
    void rebuildTiles();

    AppState& m_app;
    QrCardsState* m_state;
    QString m_tilesFor; // the catalogue and language the tiles show
    int m_languageFor = -1; // the catalogue the language field offers
    struct {
        AppBar* appBar = nullptr;
        QStackedLayout* body = nullptr;
        QWidget* loading = nullptr;
        EmptyState* failure = nullptr;
        QWidget* content = nullptr;
        QLabel* rooms = nullptr;
        QLabel* note = nullptr;
        QVBoxLayout* languageHost = nullptr;
        ChoiceField* language = nullptr;
        QrTemplateGrid* grid = nullptr;
        QWidget* bar = nullptr;
        QLabel* status = nullptr;
        QProgressBar* progress = nullptr;
        QPushButton* raw = nullptr;
        QPushButton* download = nullptr;
    } ui_;
};
