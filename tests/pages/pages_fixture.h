#pragma once
// The pages over a navigator in a window with its snack bars, signed in to
// the sample hotel on the fake server, on the shell tests' fixture (texts
// and assets of the source tree, animations off, a virtual clock).
#include "shell_fixture.h"

#include "ui/widgets/navigator.h"
#include "ui/widgets/snack_host.h"

#include <QVBoxLayout>

namespace pagestest {

using models::Json;
using test::Answer;

class PagesTest : public shelltest::ShellTest {
protected:
    PagesTest() { server.setClock(&clock.clock); }

    // Signs in and shows a navigator in the window at a size.
    void open(int staffId = shelltest::kOwner, QSize size = {1000, 760})
    {
        signInAs(staffId);
        root = new QWidget();
        root->setObjectName(QStringLiteral("pagesRoot"));
        nav = new ui::Navigator(root);
        auto* host = new QWidget();
        auto* col = new QVBoxLayout(host);
        col->setContentsMargins(0, 0, 0, 0);
        col->addWidget(nav);
        show(host, size);
        ui::SnackHost::install(window.get());
    }

    // Pushes a page over the root; its result is kept in `result`.
    template <class P>
    P* push(P* page)
    {
        result = nav->open(page);
        QCoreApplication::processEvents();
        return page;
    }

    QString snack() const
    {
        ui::SnackHost* host = ui::SnackHost::of(window.get());
        return host && host->isShowing() ? host->currentText() : QString();
    }
    bool snackIsError() const
    {
        ui::SnackHost* host = ui::SnackHost::of(window.get());
        return host && host->isShowing() && host->currentIsError();
    }
    QString text(const char* key) const { return shelltest::englishText(QString::fromLatin1(key)); }

    // The bodies of the configuration operations sent, oldest first.
    std::vector<Json> cabinetOps(const QString& op) const
    {
        std::vector<Json> out;
        for (const test::Request& r : server.requestsFor(QStringLiteral("cabinet"))) {
            const Json body = r.json();
            if (body.is_object() && body.value("op", "") == op.toStdString())
                out.push_back(body);
        }
        return out;
    }

    void advance(int ms)
    {
        clock.clock.advance(ms);
        test::drainPosted();
    }

    QWidget* root = nullptr;
    ui::Navigator* nav = nullptr;
    ui::Completion<QVariant> result;
};

} // namespace pagestest
