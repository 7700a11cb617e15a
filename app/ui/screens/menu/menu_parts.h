#pragma once
// Pieces the live menu and the menu editor share: the thumbnail of a dish or
// drink (the paid services' list shows its services with it too), and the
// one-field dialog that asks for a price or a name.
#include <QCoroTask>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

class QLineEdit;

namespace menu_parts {

// A square picture rounded 10: the item's photo scaled to cover, or a quiet
// box with a glass (drinks) or a plate while it has none; while a photo loads
// the box is plain, and a photo that cannot be had shows a broken picture.
class Thumb final : public QWidget {
    Q_OBJECT
public:
    explicit Thumb(int side, QWidget* parent = nullptr);
    // path: the photo's server path, empty for none.
    void bind(const QString& path, bool drink);
    // The same with another glyph for the box without a photo; quietFailure:
    // a photo that cannot be had leaves the plain box.
    void bind(const QString& path, const QString& placeholderIcon, bool quietFailure);
    QString path() const { return m_path; }
    // Whether it shows the photo (loaded), the plain box or the glyph.
    bool showsImage() const { return m_look == Look::Image; }
    // Whether a glyph is drawn in the box: the placeholder, or the broken
    // picture of a photo that cannot be had (unless that failure is quiet).
    bool showsGlyph() const { return m_look == Look::Icon || (m_look == Look::Failed && !m_quietFailure); }
    // The photo was asked for and could not be had.
    bool failed() const { return m_look == Look::Failed; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    enum class Look { Icon, Loading, Image, Failed };
    int m_side;
    QString m_path;
    QString m_icon = QStringLiteral("restaurant");
    bool m_quietFailure = false;
    Look m_look = Look::Icon;
    QImage m_image;
    int m_ticket = 0;
};

// The search line under a menu page's header, with the page's side margins;
// *edit is its field.
QWidget* searchRow(const QString& objectName, QLineEdit** edit);

struct AskOptions {
    QString title;
    QString label;
    QString initial;
    QString okLabel;
    QString suffix;      // shown after the text (a currency)
    bool numeric = false; // only digits, "." and "," go in
    bool submitCloses = true;
    int width = 360;
};

// A dialog with one focused field; the field's text (untrimmed) when the
// user confirms, none when cancelled or dismissed.
QCoro::Task<std::optional<QString>> askText(QWidget* context, AskOptions options);

} // namespace menu_parts
