#pragma once
// Helpers of the kit's tests: a small text catalogue with recognisable texts,
// instants from ISO text, and a theme put in force for a test.
#include "models/time.h"
#include "ui/theme.h"

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <ostream>

namespace ui {
class ModalFrame;
}

// Readable QStrings in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace kittest {

// Installs a catalogue whose English texts name their key and parameters
// ("ago_min" -> "ago_min:{n}"; errors "err_x" -> "Text of err_x"), plus a
// few Russian ones, so tests can see which key and parameters a helper used.
void loadTestCatalog();

models::Time at(const char* iso);

// Puts a brightness in force for the scope of a test and restores light after.
class ScopedBrightness {
public:
    explicit ScopedBrightness(theme::Brightness b) { theme::Manager::I().setBrightness(b); }
    ~ScopedBrightness() { theme::Manager::I().setBrightness(theme::Brightness::Light); }
};

// A window shown and active, with the test catalogue, for the checks of
// what the kit's dialogs and controls do in it; the frames a check left
// open are answered at its end.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The frame open on top of the window, nullptr for none.
    ui::ModalFrame* top() const;

    QWidget window;
};

} // namespace kittest
