#pragma once
// The session signed in to the sample hotel as its owner, with a navigator
// window, the snack host and the open dialogs (the rooms administration's
// fixture), plus what the services' tests read: the configuration
// operations sent and the sample hotel's services.
#include "rooms_fixture.h"

#include <QAbstractButton>
#include <QPushButton>

namespace servicestest {

using models::Json;

class ServicesTest : public roomstest::RoomsTest {
protected:
    sample::ServiceRow* sampleService(qint64 id, int companyId = 12)
    {
        for (sample::ServiceRow& s : hotel.services())
            if (s.id == id && s.companyId == companyId)
                return &s;
        return nullptr;
    }
    // Chooses a code in the open action sheet.
    void choose(const QString& code)
    {
        ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
        auto* row = openFrame()->findChild<QAbstractButton*>(QStringLiteral("sheetAction_") + code);
        ASSERT_NE(row, nullptr) << code.toStdString();
        row->click();
    }
    void answerConfirm(bool yes)
    {
        ASSERT_TRUE(test::waitUntil([&] { return openFrame() && openFrame()->findChild<QPushButton*>("confirmOk"); }));
        openFrame()->findChild<QPushButton*>(yes ? "confirmOk" : "confirmCancel")->click();
        ASSERT_TRUE(settled());
    }
};

} // namespace servicestest
