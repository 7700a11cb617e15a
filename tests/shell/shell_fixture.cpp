#include "shell_fixture.h"

#include "base/assets.h"
#include "l10n/hotel_time.h"
#include "l10n/l10n.h"
#include "ui/theme.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/screen_header.h"
#include "ui/widgets/snack_host.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace shelltest {
namespace {

Json sourceCatalogue()
{
    QFile file(QStringLiteral(TAVIO_SOURCE_ASSETS_ROOT) + QStringLiteral("/assets/i18n/app.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the text catalogue of the source tree cannot be read");
    return Json::parse(file.readAll().toStdString());
}

// Arabic texts of the screens' own keys, so the right-to-left screenshots
// show the script they are made for.
const std::pair<const char*, const char*> kArabic[] = {
    {"login_subtitle", "سجّل الدخول إلى مكتب الاستقبال في فندقك"},
    {"email", "البريد الإلكتروني"},
    {"password", "كلمة المرور"},
    {"forgot_password", "نسيت كلمة المرور؟"},
    {"sign_in", "تسجيل الدخول"},
    {"login_staff_hint", "يُنشئ مالك الفندق حسابات الموظفين."},
    {"no_account", "ليس لديك حساب بعد؟"},
    {"create_account", "اطلب الوصول"},
    {"language", "اللغة"},
    {"system_default", "لغة النظام"},
    {"show_password", "إظهار كلمة المرور"},
    {"hide_password", "إخفاء كلمة المرور"},
    {"err_invalid_credentials", "البريد الإلكتروني أو كلمة المرور غير صحيحة."},
    {"nav_stats", "الإحصاءات"},
    {"nav_chats", "المحادثات"},
    {"nav_requests", "الطلبات"},
    {"nav_orders", "الطلبيات"},
    {"nav_menu", "القائمة"},
    {"nav_rooms", "الغرف"},
    {"nav_settings", "الإعدادات"},
    {"more", "المزيد"},
    {"select_chat", "اختر محادثة"},
    {"select_chat_hint", "اختر محادثة من القائمة لقراءتها والرد على الضيف."},
    {"section_pending_title", "غير متوفر في هذا الإصدار بعد"},
    {"section_pending_body", "يصل هذا القسم مع تحديث قادم لتافيو. كل ما عداه يعمل كالمعتاد."},
    {"account", "الحساب"},
    {"logout", "تسجيل الخروج"},
    {"role_owner", "المالك"},
    {"role_reception", "الاستقبال"},
    // The orders section and the order page.
    {"tab_open", "مفتوحة"},
    {"tab_all", "الكل"},
    {"refresh", "تحديث"},
    {"room", "غرفة"},
    {"order", "طلبية"},
    {"order_items_n", "{n} أصناف"},
    {"order_for", "في {time}"},
    {"st_new", "جديد"},
    {"st_progress", "قيد التنفيذ"},
    {"st_done", "منجز"},
    {"st_refund", "مسترد"},
    {"st_cancelled", "ملغى"},
    {"accept_order", "قبول"},
    {"order_ready", "جاهز"},
    {"cancel_order", "إلغاء الطلبية"},
    {"total", "المجموع"},
    {"status", "الحالة"},
    {"close", "إغلاق"},
    {"back", "رجوع"},
    // The banners, the account menu, the hotel switcher and the update check.
    {"plan_expired_owner", "انتهت خطة الفندق. جدّدها لتستمر طلبات الضيوف ومحادثاتهم في الوصول."},
    {"plan_expired_staff", "انتهت خطة الفندق. اطلب من المالك تجديدها."},
    {"trial_ends", "الأيام المتبقية في الفترة التجريبية: {n}"},
    {"plan_ends", "الأيام المتبقية في الخطة: {n}"},
    {"plan_renew", "تجديد"},
    {"plan_title", "الاشتراك"},
    {"terms_updated", "تغيّرت شروط الخدمة"},
    {"terms_updated_hint", "يُرجى قراءة الشروط الجديدة وقبولها لمواصلة استخدام تافيو."},
    {"terms_read", "قراءة"},
    {"terms_accept", "قبول"},
    {"reconnecting", "جارٍ إعادة الاتصال…"},
    {"later", "لاحقًا"},
    {"update_now", "التحديث الآن"},
    {"update_available", "يتوفر تافيو {v}"},
    {"update_available_store", "يتوفر إصدار جديد من تافيو"},
    {"update_failed", "تعذّر تثبيت التحديث."},
    {"update_confirm", "أكّد التحديث في نافذة المتجر."},
    {"update_installing", "جارٍ تثبيت التحديث…"},
    {"update_downloading", "جارٍ تنزيل التحديث…"},
    {"update_check", "البحث عن تحديثات"},
    {"update_check_failed", "تعذّر البحث عن تحديثات."},
    {"update_latest", "لديك أحدث إصدار."},
    {"switch_object", "تبديل الفندق"},
    {"objects", "الفنادق"},
    {"logout_confirm", "هل تريد تسجيل الخروج من تافيو؟"},
};

class ShellEnvironment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        assets::setRoot(QStringLiteral(TAVIO_SOURCE_ASSETS_ROOT));
        theme::loadFonts();
        theme::setAnimationsEnabled(false);
        theme::Manager::I().setBrightness(theme::Brightness::Light);
    }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ShellEnvironment());

} // namespace

void loadTextsWithArabic(std::span<const TextPair> arabic)
{
    Json texts = Json::object();
    for (const auto& [key, text] : arabic)
        texts[key] = text;
    const Json catalogue{{"en", sourceCatalogue().at("en")}, {"ar", texts}};
    QString error;
    ASSERT_TRUE(L10n::loadCatalogJson(QByteArray::fromStdString(catalogue.dump()), &error)) << error.toStdString();
}

void loadTexts(const QStringList& prefixedLanguages)
{
    const Json source = sourceCatalogue();
    Json catalogue = Json::object();
    catalogue["en"] = source.at("en");
    Json arabic = Json::object();
    for (const auto& [key, text] : kArabic)
        arabic[key] = text;
    catalogue["ar"] = arabic;
    for (const QString& lang : prefixedLanguages) {
        Json texts = Json::object();
        for (const auto& [key, value] : source.at("en").items())
            texts[key] = "[" + lang.toStdString() + "] " + value.get<std::string>();
        catalogue[lang.toStdString()] = texts;
    }
    QString error;
    if (!L10n::loadCatalogJson(QByteArray::fromStdString(catalogue.dump()), &error))
        throw std::runtime_error(("catalogue not loaded: " + error).toStdString());
}

QString englishText(const QString& key) { return L10n(QStringLiteral("en")).t(key); }

ShellTest::ShellTest()
{
    loadTexts();
    HotelTime::setZone(QString());
    state = std::make_unique<AppState>(settings, tokens, server.origin());
    window = std::make_unique<QWidget>();
    L10n::setScope(window.get(), QStringLiteral("en"));
}

ShellTest::~ShellTest()
{
    // Requests still on their way are stopped and their coroutines let end,
    // so none is left waiting when the server goes.
    state->api().cancelAll();
    test::drainPosted();
    window.reset();
    test::drainPosted();
    state.reset();
    theme::Manager::I().setBrightness(theme::Brightness::Light);
    HotelName::I().setName(QString());
}

void ShellTest::signInAs(int staffId)
{
    secrets->entries.insert(QString::fromLatin1(TokenStore::entryName), hotel.openSession(staffId));
    test::await(state->boot());
    ASSERT_TRUE(state->me().has_value()) << "the session did not start";
}

void ShellTest::show(QWidget* w, QSize size)
{
    w->setParent(window.get());
    w->setGeometry(QRect(QPoint(0, 0), size));
    window->resize(size);
    window->show();
    w->show();
    QCoreApplication::processEvents();
}

void ShellTest::grant(int staffId, QStringList sections)
{
    for (sample::Staff& s : hotel.staffList()) {
        if (s.id != staffId)
            continue;
        s.sections.clear();
        for (const QString& section : sections)
            s.sections.push_back(section);
    }
}

void ShellTest::setCounters(qint64 chats, qint64 requests, qint64 orders)
{
    server.scriptSticky(QStringLiteral("counters"),
                        Answer::json({{"chats", chats}, {"requests", requests}, {"orders", orders}}));
    test::await(state->refreshCounts());
    EXPECT_EQ(state->counts(), (models::Counts{chats, requests, orders}));
}

void ShellTest::setLook(const QString& lang, theme::Brightness brightness, std::span<const TextPair> arabic)
{
    loadTextsWithArabic(arabic);
    settings.setLanguage(lang);
    L10n::setScope(window.get(), lang);
    window->setLayoutDirection(lang == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
    theme::Manager::I().setBrightness(brightness);
}

SectionTest::SectionTest()
{
    server.setClock(&clock.clock);
    snacks = ui::SnackHost::install(window.get());
}

ui::Navigator* SectionTest::navigatorWindow(QSize size)
{
    auto* root = new QWidget();
    auto* nav = new ui::Navigator(root);
    show(nav, size);
    return nav;
}

QString SectionTest::snackText() const { return snacks->isShowing() ? snacks->currentText() : QString(); }

bool SectionTest::snackIsError() const { return snacks->isShowing() && snacks->currentIsError(); }

ui::ModalFrame* SectionTest::openFrame() const
{
    const auto frames = ui::ModalFrame::openOn(window.get());
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        if (!(*it)->isFinished())
            return *it;
    return nullptr;
}

std::vector<test::Request> SectionTest::ops(const QString& op) const
{
    std::vector<test::Request> out;
    for (const test::Request& r : server.requestsFor(QStringLiteral("cabinet"))) {
        const auto parts = r.parts();
        const Json body = parts ? Json::object() : r.json();
        bool match = body.is_object() && body.value("op", std::string()) == op.toStdString();
        if (parts)
            for (const test::MultipartPart& p : *parts)
                match = match || (p.name == "op" && p.data == op.toUtf8());
        if (match)
            out.push_back(r);
    }
    return out;
}

std::vector<Look> pageLooks()
{
    return {Look{"light_wide", theme::Brightness::Light, 1100},
            Look{"light_narrow", theme::Brightness::Light, 600},
            Look{"dark_wide", theme::Brightness::Dark, 1100},
            Look{"dark_narrow", theme::Brightness::Dark, 600},
            Look{"light_arabic_wide", theme::Brightness::Light, 1100, "ar"},
            Look{"dark_arabic_narrow", theme::Brightness::Dark, 600, "ar"}};
}

std::vector<ShotVariant> shotVariants()
{
    std::vector<ShotVariant> out;
    for (bool dark : {false, true})
        for (const QString& lang : {QStringLiteral("en"), QStringLiteral("ar")})
            for (QSize size : {QSize(1280, 820), QSize(600, 860)})
                out.push_back({dark, lang, size});
    return out;
}

QStringList visibleTexts(const QWidget* w)
{
    QStringList out;
    for (const QLabel* label : w->findChildren<QLabel*>()) {
        if (label->isVisibleTo(w) && !label->text().isEmpty())
            out << label->text();
    }
    for (const QAbstractButton* button : w->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(w))
            continue;
        if (!button->text().isEmpty())
            out << button->text().trimmed();
        else if (!button->toolTip().isEmpty())
            out << button->toolTip();
    }
    for (const QLineEdit* edit : w->findChildren<QLineEdit*>()) {
        if (edit->isVisibleTo(w) && !edit->placeholderText().isEmpty())
            out << edit->placeholderText();
    }
    return out;
}

} // namespace shelltest
