// `orders_tests --gtest_filter='Looks/*'` writes the orders section and the
// order page to PNGs under <shots>/orders/ for review: the list in one, two
// and three columns (the narrow one under the bottom bar), and an open and a
// finished order as a dialog and as a page; light and dark, in the
// languages of the main screens.
// Each shot also checks what it must show.
#include "shell_fixture.h"

#include "app.h"
#include "base/async.h"
#include "state/orders/order_view_state.h"
#include "state/orders/orders_screen_state.h"
#include "ui/screens/orders/order_page.h"
#include "ui/screens/orders/order_tile.h"
#include "ui/screens/orders/orders_screen.h"
#include "ui/screens/shell/home_shell.h"
#include "ui/screens/shell/shell_nav.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/screen_header.h"

namespace shelltest {
namespace {

struct Look {
    bool dark;
    QString lang;
    QSize size;
    QString name() const
    {
        return QStringLiteral("%1-%2-%3").arg(dark ? "dark" : "light", lang).arg(size.width());
    }
};

// By name: a byte dump of the record would read its padding.
void PrintTo(const Look& look, std::ostream* out) { *out << look.name().toStdString(); }

// English light and dark in every width; each other language light in two
// columns with the rail, dark in one under the bottom bar.
std::vector<Look> looks()
{
    std::vector<Look> out;
    for (bool dark : {false, true})
        for (QSize size : {QSize(600, 860), QSize(1000, 820), QSize(1400, 860)})
            out.push_back({dark, QStringLiteral("en"), size});
    for (const QString& lang : mainScreenLanguages()) {
        if (lang == QLatin1String("en"))
            continue;
        out.push_back({false, lang, QSize(1000, 820)});
        out.push_back({true, lang, QSize(600, 860)});
    }
    return out;
}

class OrdersLooks : public ShellTest, public ::testing::WithParamInterface<Look> {
protected:
    std::unique_ptr<tavio::TavioApp> app;
    HomeShell* shell = nullptr;

    void start()
    {
        const Look l = GetParam();
        loadCatalogueFor(l.lang);
        settings.setThemeMode(l.dark ? ThemeMode::Dark : ThemeMode::Light);
        settings.setLanguage(l.lang);
        secrets->entries.insert(QString::fromLatin1(TokenStore::entryName), hotel.openSession(kReception));
        // A varied first page: a drink order asked for later, a service, and
        // a few with notes, among the finished ones of the sample hotel.
        hotel.addOrder(drinks());
        hotel.addOrder(ironing());
        app = std::make_unique<tavio::TavioApp>(*state);
        app->resize(l.size);
        app->show();
        test::await(state->boot());
        ASSERT_TRUE(test::waitUntil([&] { return (shell = qobject_cast<HomeShell*>(app->page())) && state->me(); }));
        HotelName::I().setName(state->me()->company.name);
        shell->scope()->selectSection(QStringLiteral("orders"));
        ASSERT_TRUE(test::waitUntil([&] { return screen() && !screen()->state()->loading(); }));
        screen()->state()->setTab(false);
        ASSERT_TRUE(test::waitUntil([&] { return !screen()->state()->loading() && screen()->list(); }));
    }
    // A drink order for a later time with a note, and a service in progress.
    static sample::OrderRow drinks()
    {
        sample::OrderRow o;
        o.title = QStringLiteral("412");
        o.note = QStringLiteral("Extra ice, please.");
        o.forTime = QStringLiteral("2026-12-15T19:30:00.000Z");
        o.lines = {{0, 1, QStringLiteral("Negroni"), QStringLiteral("drink"), QString(), 2, 11.0},
                   {0, 1, QStringLiteral("Olives"), QStringLiteral("menu"), QString(), 1, 4.5}};
        return o;
    }
    static sample::OrderRow ironing()
    {
        sample::OrderRow o;
        o.title = QStringLiteral("101");
        o.lines = {{0, 2, QStringLiteral("Ironing"), QStringLiteral("service"), QStringLiteral("Two shirts"), 1, 12.0}};
        return o;
    }
    OrdersScreen* screen() const
    {
        return shell ? qobject_cast<OrdersScreen*>(shell->sectionScreen(QStringLiteral("orders"))) : nullptr;
    }
    OrderView* orderView() const { return app->findChild<OrderView*>(); }
    void shoot(const QString& what)
    {
        test::spin(60);
        ASSERT_TRUE(test::grabToPng(app.get(), QStringLiteral("orders/%1-%2.png").arg(what, GetParam().name())));
    }
    void openOrder(const QString& id)
    {
        async::spawn(screen()->openOrder(id), QStringLiteral("order page"));
        ASSERT_TRUE(test::waitUntil([&] { return orderView() && orderView()->state()->order(); }));
        EXPECT_EQ(orderView()->isDialog(), GetParam().size.width() >= order_page::kDialogFromWidth);
    }
    void closeOrder()
    {
        if (ui::ModalFrame* frame = ui::ModalFrame::of(orderView()))
            frame->finish();
        else
            shell->navigator()->back();
        ASSERT_TRUE(test::waitUntil([&] { return orderView() == nullptr; }));
    }
    ~OrdersLooks() override { app.reset(); }
};

TEST_P(OrdersLooks, TheList)
{
    start();
    const Look l = GetParam();
    EXPECT_EQ(screen()->columns(), l.size.width() < 680 ? 1 : l.size.width() < 1200 ? 2 : 3);
    EXPECT_EQ(shell->showsRail(), l.size.width() >= HomeShell::kRailWidth);
    EXPECT_EQ(screen()->layoutDirection(), directionOf(l.lang));
    ASSERT_NE(screen()->tileOf(QStringLiteral("7000")), nullptr);
    shoot(QStringLiteral("list"));
}

TEST_P(OrdersLooks, AnOpenAndAFinishedOrder)
{
    start();
    openOrder(QStringLiteral("7000"));
    EXPECT_NE(orderView()->readyButton(), nullptr);
    shoot(QStringLiteral("order-open"));
    closeOrder();
    openOrder(QStringLiteral("6999"));
    EXPECT_EQ(orderView()->readyButton(), nullptr);
    shoot(QStringLiteral("order-finished"));
}

INSTANTIATE_TEST_SUITE_P(Looks, OrdersLooks, ::testing::ValuesIn(looks()),
                         [](const auto& info) { return info.param.name().replace(u'-', u'_').toStdString(); });

} // namespace
} // namespace shelltest
