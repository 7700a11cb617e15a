/*
 * Shows a form's photos as a wrapping row of thumbnails with an add tile at the end. Newly picked
 * photos take the place of the existing ones on show, and a note says so when there are both. Each
 * change of the lists goes through rebuild, which throws the tiles away and makes new ones;
 * existing photos then load in the background. A pick goes to the owner's callback and does not
 * change the lists here, so the thumbnails follow when setImages is called.
 */
#include "ui/widgets/images_field.h"

#include "base/async.h"
#include "l10n/l10n.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widgets/common.h"
#include "ui/widgets/faces.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/forms.h"
#include "ui/widgets/image_source.h"
#include "ui/widgets/painting.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>

namespace {

// A 72 px square with corners of 10: a picture covering it, or a quiet box.
// It is named by its place among the photos ("Photo 1 of 2"): a file's name
// or the server's path to it says nothing to the person listening.
class Thumbnail final : public QWidget {
public:
    // place counts from 1, as it is read out.
    Thumbnail(int place, int count, QWidget* parent) : QWidget(parent)
    {
        setFixedSize(72, 72);
        // A picture to assistive technology, told before it is named: the
        // name makes Qt ask for its face.
        ui::readAs(this, QAccessible::Graphic);
        setAccessibleName(L10n::of(parent).t(QStringLiteral("photo_n_of"),
                                             {{QStringLiteral("n"), place}, {QStringLiteral("total"), count}}));
    }
    void setImage(const QImage& img)
    {
        m_image = img;
        update();
    }
    // False until a picture has arrived, and for good if it could not be decoded or loaded.
    bool hasImage() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        ui::paintRoundedImage(p, QRectF(rect()), 10, m_image, ui::ImageFit::Cover, ThemeX::cc().subtleFill);
    }

private:
    QImage m_image;
};

class AddTile final : public QAbstractButton {
public:
    explicit AddTile(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(72, 72);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Hover makes Qt repaint the tile when the mouse enters or leaves; the fill chosen by
        // underMouse depends on that.
        setAttribute(Qt::WA_Hover);
        setObjectName(QStringLiteral("addPhotos"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ChatColors& cc = ThemeX::cc();
        p.setPen(QPen(hasFocus() ? ThemeX::cs().primary : cc.hairline, 1));
        p.setBrush(underMouse() ? cc.subtleFill : QColor(Qt::transparent));
        // Half a pixel in on every side puts the 1-pixel line on whole pixels: it runs from 0.5 to
        // 71.5 in the 72-pixel tile, and no edge is cut off.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        icons::paint(p, icons::firstOf({"add_photo_alternate", "image", "add"}), cc.textMuted,
                     QRectF(width() / 2.0 - 13, height() / 2.0 - 13, 26, 26));
    }
};

} // namespace

ImagesField::ImagesField(QStringList existing, QList<UploadFile> picked, std::function<void(QList<UploadFile>)> onPick,
                         std::optional<QString> label, QWidget* parent)
    : QWidget(parent), m_existing(std::move(existing)), m_picked(std::move(picked)), m_onPick(std::move(onPick))
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    // Only a missing label falls back to the general word; an empty one given by the caller stays
    // empty.
    m_caption = new QLabel(label.value_or(L10n::of(parent).t(QStringLiteral("photos"))), this);
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setFont(theme::font(12.5));
    theme::setColorRole(m_caption, "textMuted");
    col->addWidget(m_caption);
    m_thumbs = new QWidget(this);
    // The flow layout is on a widget of its own, so rebuild can clear the tiles without touching
    // the caption and the note.
    m_flow = new FlowLayout(m_thumbs, 8, 8);
    col->addWidget(m_thumbs);
    m_note = new QLabel(L10n::of(parent).t(QStringLiteral("photos_replace")), this);
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    m_note->setFont(theme::font(12));
    theme::setColorRole(m_note, "textMuted");
    col->addWidget(m_note);
    rebuild();
}

void ImagesField::setImages(QStringList existing, QList<UploadFile> picked)
{
    m_existing = std::move(existing);
    m_picked = std::move(picked);
    rebuild();
}

// Picked photos hide the existing ones and do not add to them: three existing and two picked make
// 2. The add tile is not counted.
int ImagesField::thumbnailCount() const { return m_picked.isEmpty() ? int(m_existing.size()) : int(m_picked.size()); }

bool ImagesField::showsReplaceNote() const { return !m_picked.isEmpty() && !m_existing.isEmpty(); }

void ImagesField::rebuild()
{
    // The item leaves the layout before its widget is deleted; otherwise the layout would notice
    // the lost child and delete the item as well. The widget goes first of the two because it is
    // reached through the item.
    while (QLayoutItem* item = m_flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!m_picked.isEmpty()) {
        int place = 0;
        for (const UploadFile& f : m_picked) {
            auto* t = new Thumbnail(++place, int(m_picked.size()), m_thumbs);
            // Decoded at 200 pixels wide at most, enough for a square photo on a 72-pixel tile at
            // more than twice the pixel density, without holding it at full size.
            t->setImage(ui::decodeImage(f.bytes, 200));
            m_flow->addWidget(t);
        }
    } else {
        ui::ImageSource* source = ui::imageSource();
        int place = 0;
        for (const QString& ref : m_existing) {
            auto* t = new Thumbnail(++place, int(m_existing.size()), m_thumbs);
            m_flow->addWidget(t);
            // Without a source the tile still stands in its place, as an empty box.
            if (!source)
                continue;
            // A later rebuild, or the end of the field, deletes the tile while its picture may
            // still be loading; the pointer is then null and the picture is dropped.
            QPointer<Thumbnail> thumb(t);
            // The lambda captures nothing and takes all it needs as parameters. Parameters are
            // copied into the coroutine's frame, while captures would vanish with the lambda
            // object at the end of this pass, before the load resumes.
            auto load = [](ui::ImageSource* source, QPointer<Thumbnail> thumb, QString ref) -> QCoro::Task<> {
                const QImage img = co_await source->image(ref, 200);
                if (thumb && !img.isNull())
                    thumb->setImage(img); // the quiet box stays when it cannot be had
            };
            async::spawn(load(source, thumb, ref), QStringLiteral("photo field image"));
        }
    }
    // Made anew each time after the thumbnails, so it comes last, and it is there with no photos
    // at all.
    auto* add = new AddTile(m_thumbs);
    const QString addText = L10n::of(this).t(QStringLiteral("add_photos"));
    add->setToolTip(addText);
    add->setAccessibleName(addText);
    connect(add, &QAbstractButton::clicked, this, &ImagesField::pick);
    m_flow->addWidget(add);
    m_note->setVisible(showsReplaceNote());
}

void ImagesField::pick()
{
    // A second click while a pick is under way is ignored, so two dialogs or two results cannot
    // overlap.
    if (m_picking)
        return;
    m_picking = true;
    QPointer<ImagesField> self(this);
    // Passed as a parameter for the same reason as in rebuild: the coroutine outlives this
    // function.
    auto run = [](QPointer<ImagesField> self) -> QCoro::Task<> {
        std::optional<QList<UploadFile>> files;
        std::exception_ptr failure;
        try {
            files = co_await forms::pickImages(self, true);
        } catch (...) {
            // The exception is kept so that success and failure both go through the lines below,
            // where the flag is cleared. If it left the coroutine here, the add tile would stay
            // dead.
            failure = std::current_exception();
        }
        // The field may have gone while the dialog was open; there is then no one to give the
        // files to.
        if (!self)
            co_return;
        // Cleared before the snack or the callback, so the user can try again after a failure.
        self->m_picking = false;
        if (failure) {
            // A file that cannot be read changes nothing; the user hears why.
            common::showSnack(self, common::errorText(self, failure), true);
            co_return;
        }
        // A cancelled pick has no value and leaves the photos as they are.
        if (files && self->m_onPick)
            self->m_onPick(*files);
    };
    async::spawn(run(self), QStringLiteral("pick photos"));
}
