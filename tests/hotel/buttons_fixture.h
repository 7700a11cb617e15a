#pragma once
// The session signed in to the sample hotel as its owner, with a navigator
// window, the snack host and the open dialogs (the rooms administration's
// fixture), plus what the buttons' tests read: the configuration operations
// sent, and the sample hotel's buttons.
#include "rooms_fixture.h"

#include "models/room_button.h"
#include "ui/widgets/modal.h"

#include <QAbstractButton>

namespace buttonstest {

using models::Json;

// A button record read from a JSON text the test wrote.
inline models::RoomButton buttonOf(const char* json)
{
    return models::RoomButton::fromJson(*models::parseJson(json));
}

class ButtonsTest : public roomstest::RoomsTest {
protected:
    // The bodies of the "cabinet" requests with this "op", in order.
    std::vector<Json> sent(const char* op) const
    {
        std::vector<Json> out;
        for (const test::Request& r : server.requestsFor(QStringLiteral("cabinet"))) {
            const Json body = r.json();
            if (body.is_object() && body.value("op", std::string()) == op)
                out.push_back(body);
        }
        return out;
    }
    // The raw bodies of those requests (key order and escapes as sent).
    std::vector<QByteArray> sentRaw(const char* op) const
    {
        std::vector<QByteArray> out;
        for (const test::Request& r : server.requestsFor(QStringLiteral("cabinet"))) {
            const Json body = r.json();
            if (body.is_object() && body.value("op", std::string()) == op)
                out.push_back(r.body);
        }
        return out;
    }
    sample::ButtonRow* sampleButton(qint64 id, int companyId = 12)
    {
        for (sample::ButtonRow& b : hotel.buttons())
            if (b.id == id && b.companyId == companyId)
                return &b;
        return nullptr;
    }
    // The sample hotel's button ids of a hotel by position.
    std::vector<qint64> serverOrder(int companyId = 12)
    {
        std::vector<sample::ButtonRow> rows;
        for (const sample::ButtonRow& b : hotel.buttons())
            if (b.companyId == companyId)
                rows.push_back(b);
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
        std::vector<qint64> ids;
        for (const auto& b : rows)
            ids.push_back(b.id);
        return ids;
    }
    // A child of the open dialog or sheet by object name.
    template <class W = QAbstractButton>
    W* inFrame(const QString& name) const
    {
        ui::ModalFrame* frame = openFrame();
        return frame ? frame->findChild<W*>(name) : nullptr;
    }
    // Waits for a dialog or sheet holding a child of that name.
    ::testing::AssertionResult waitFrame(const QString& name) const
    {
        return test::waitUntil([&] { return inFrame<QWidget>(name) != nullptr; });
    }
    ::testing::AssertionResult waitNoFrame() const
    {
        return test::waitUntil([&] { return openFrame() == nullptr; });
    }
};

} // namespace buttonstest
