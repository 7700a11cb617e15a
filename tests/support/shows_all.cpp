// The walk that finds content a screen holds but does not show: a widget
// placed (partly) outside its parent, which cuts it off, and one that wraps
// and got less height than it needs at the width it has.
#include "test_support.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace test {

namespace {

// What lies outside its parent on purpose, each with why it may: matched on
// the child's class (as its meta-object names it, or one it derives from).
// None does today: every finding so far was a fault, and the one that looked
// like a false alarm (a change still climbing to its scroll area one posted
// layout request a level) is settled before every shot instead.
struct Exemption {
    const char* className;
    const char* why;
};
const std::vector<Exemption> kOutside = {};

bool exempt(const QWidget* w, const std::vector<Exemption>& table)
{
    return std::any_of(table.begin(), table.end(), [w](const Exemption& e) { return w->inherits(e.className); });
}

// The content of a scroll area lies outside its viewport by design: the
// viewport shows the part scrolled to.
bool scrolls(const QWidget* parent)
{
    const auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
    return area && area->viewport() == parent;
}

QString rectText(const QRect& r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// "QLabel#buttonsHint \"Buttons of the guest page…\" (2,0 728x21)".
QString named(const QWidget* w)
{
    QString out = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        out += QLatin1Char('#') + w->objectName();
    QString name;
    if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(w)))
        name = face->text(QAccessible::Name).simplified();
    if (!name.isEmpty()) {
        if (name.size() > 48)
            name = name.left(47) + QChar(0x2026);
        out += QStringLiteral(" \"%1\"").arg(name);
    }
    return out + QLatin1Char(' ') + rectText(w->geometry());
}

// Where w sits, up to the walk's root: "in TitledCard#card_x < QWidget#content".
QString place(const QWidget* w, const QWidget* root)
{
    QStringList chain;
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        QString link = QString::fromLatin1(p->metaObject()->className());
        if (!p->objectName().isEmpty())
            link += QLatin1Char('#') + p->objectName();
        chain << link;
        if (p == root || chain.size() == 4)
            break;
    }
    return QStringLiteral("in ") + chain.join(QStringLiteral(" < "));
}

void walk(const QWidget* w, const QWidget* root, QStringList& out)
{
    const bool scrolled = scrolls(w);
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (!c || c->isWindow() || c->isHidden())
            continue;
        const QRect g = c->geometry();
        if (!scrolled && !g.isEmpty() && !w->rect().contains(g) && !exempt(c, kOutside))
            out << QStringLiteral("%1 reaches outside its parent %2, %3")
                       .arg(named(c), rectText(w->rect()), place(c, root));
        if (c->hasHeightForWidth() && c->width() > 0) {
            const int needs = c->heightForWidth(c->width());
            if (c->height() < needs)
                out << QStringLiteral("%1 is %2 px tall and needs %3 at its width of %4, %5")
                           .arg(named(c))
                           .arg(c->height())
                           .arg(needs)
                           .arg(c->width())
                           .arg(place(c, root));
        }
        walk(c, root, out);
    }
}

} // namespace

QStringList heldOutOfSight(const QWidget* root)
{
    QStringList out;
    if (root)
        walk(root, root, out);
    return out;
}

::testing::AssertionResult showsAllItHolds(const QWidget* root)
{
    const QStringList found = heldOutOfSight(root);
    if (found.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << found.size() << " widget(s) of " << named(root).toStdString()
                                         << " hide part of what they hold:\n  "
                                         << found.join(QStringLiteral("\n  ")).toStdString();
}

} // namespace test
