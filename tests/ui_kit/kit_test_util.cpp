/*
 * Builds a small in-memory text catalogue and the shared set-up for tests that need a shown
 * window. A catalogue that won't load or a malformed time throws, so a broken fixture stops the
 * test at its cause. The window fixture loads the catalogue before showing its window, and a
 * global environment sets the asset root, animations and theme before the first test runs.
 */
#include "kit_test_util.h"

#include "base/assets.h"
#include "l10n/l10n.h"
#include "test_support.h"
#include "ui/widgets/modal.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <QStringList>

#include <stdexcept>

namespace kittest {

void loadTestCatalog()
{
    const QStringList keys = {
        "time_just_now", "ago_min", "ago_hour", "time_now", "time_min", "today", "yesterday", "room", "room_label",
        "dur_sec", "dur_min", "dur_min_sec", "dur_hour", "cancel", "retry", "load_failed", "copy", "copied",
        "err_generic", "err_network", "err_timeout", "err_cabinet", "err_http_500", "err_link_open",
        "err_file_too_large", "discard_changes", "discard_changes_q", "rooms_none_chosen", "rooms_empty",
        "select_all", "done", "photos", "photos_replace"};
    // Appended after a colon, so dur_min_sec reads "dur_min_sec:{m},{s}" and a test sees each
    // value and its place.
    const QHash<QString, QString> params = {{"ago_min", "{n}"},   {"ago_hour", "{n}"}, {"time_min", "{n}"},
                                            {"dur_sec", "{n}"},   {"dur_min", "{n}"},  {"dur_min_sec", "{m},{s}"},
                                            {"dur_hour", "{h},{m}"}, {"room_label", "{room}"}};
    // The JSON is joined by hand with no escaping, so keys and parameters must hold no quotes or
    // backslashes.
    QString json = "{\"en\":{";
    bool first = true;
    for (const QString& k : keys) {
        if (!first)
            json += ',';
        first = false;
        // Error texts must differ from their keys: a text equal to its key
        // means "no text" to the error helper.
        QString text = k.startsWith("err_") ? "Text of " + k : k;
        if (params.contains(k))
            text += ':' + params.value(k);
        json += '"' + k + "\":\"" + text + '"';
    }
    // These languages are partial on purpose of nothing but their keys: tg has room without
    // room_label, ar and ja the reverse.
    json += "},\"ru\":{\"room\":\"Номер\",\"room_label\":\"Номер {room}\",\"today\":\"Сегодня\"},"
            "\"tg\":{\"room\":\"Ҳуҷра\"},\"ar\":{\"room_label\":\"room {room}\"},\"ja\":{\"room_label\":\"{room}号室\"}}";
    QString error;
    if (!L10n::loadCatalogJson(json.toUtf8(), &error))
        throw std::runtime_error(("test catalogue not loaded: " + error).toStdString());
}

models::Time at(const char* iso)
{
    const auto t = models::parseIsoTime(iso);
    if (!t)
        throw std::invalid_argument(std::string("not an ISO time: ") + iso);
    return *t;
}

void WindowTest::SetUp()
{
    loadTestCatalog();
    window.resize(640, 520);
    window.show();
    // Qt gives keyboard focus only within the active window, which show() alone does not ensure.
    QApplication::setActiveWindow(&window);
}

void WindowTest::TearDown()
{
    // Frames finish before the drain, so work posted by finishing runs while the window still
    // exists.
    for (ui::ModalFrame* f : ui::ModalFrame::openOn(&window))
        f->finish();
    test::drainPosted();
}

ui::ModalFrame* WindowTest::top() const { return ui::ModalFrame::topOn(&window); }

} // namespace kittest

namespace {

// Every test of the binary reads the bundled files straight from the source
// tree and starts in the light theme.
class KitEnvironment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        assets::setRoot(QStringLiteral(TAVIO_SOURCE_ASSETS_ROOT));
        theme::setAnimationsEnabled(false);
        theme::Manager::I().setBrightness(theme::Brightness::Light);
    }
};

// GoogleTest owns and deletes the environment; the variable only makes the registration run before
// main.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new KitEnvironment());

} // namespace
