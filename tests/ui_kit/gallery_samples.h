#pragma once
// Sample content for the gallery: realistic screens made of kit controls.
#include "ui/widgets/bottom_sheet.h"

#include <QList>
#include <QString>

#include <ostream>

class QVBoxLayout;
class QWidget;
class SectionPage;

namespace gallery {

struct Variant {
    bool dark = false;
    bool rtl = false;
    QString name() const
    {
        return QString::fromLatin1(dark ? "dark" : "light") + QLatin1Char('-') + QString::fromLatin1(rtl ? "rtl" : "ltr");
    }
};

inline void PrintTo(const Variant& v, std::ostream* os) { *os << v.name().toStdString(); }

// The application's own texts, from the catalogue in the source tree.
void loadTexts();
// English, or the Arabic sample for right-to-left.
QString tr(const Variant& v, const char* en, const char* ar);

void addControls(QVBoxLayout* col, const Variant& v);
void addCards(QVBoxLayout* col, const Variant& v);
QWidget* header(const Variant& v);
QWidget* requestRows(const Variant& v);
SectionPage* settingsPage(const Variant& v);
QWidget* menuGrid(const Variant& v);
void dialogBackdrop(QWidget* window, const Variant& v);
// An editing page made of the form controls.
QWidget* formPage(const Variant& v);
QList<ui::SheetAction> sheetActions(const Variant& v);

} // namespace gallery
