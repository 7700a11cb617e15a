// `chats_tests --gtest_filter='Looks/*'` writes the chats section to PNGs
// under <shots>/chats/ for review: the list and a conversation (a picture, a
// PDF, a link, translations) narrow with the bottom bar and wide, light and
// dark, in the languages of the main screens; the emoji picker, a picture
// with the keyboard's focus and the image viewer.
#include "chats_fixture.h"

#include "l10n/l10n.h"
#include "ui/media/attachments_view.h"
#include "ui/media/image_viewer.h"
#include "ui/media/images.h"
#include "ui/screens/chats/chats_body.h"
#include "ui/screens/shell/home_shell.h"
#include "ui/theme.h"
#include "ui/widgets/emoji_picker.h"
#include "ui/widgets/navigator.h"

namespace chatstest {
namespace {

struct Look {
    std::string name;
    theme::Brightness brightness;
    int width;
    QString lang = QStringLiteral("en");
    ChatKey chat = {101, 501, QString()};
};
void PrintTo(const Look& look, std::ostream* os) { *os << look.name; }

// English in every look (and a conversation with a PDF); each other language
// light and wide, dark and narrow. The right-to-left ones open the chat of a
// guest who writes in Arabic.
std::vector<Look> looks()
{
    std::vector<Look> out{Look{"light_narrow", theme::Brightness::Light, 600},
                          Look{"dark_narrow", theme::Brightness::Dark, 600},
                          Look{"light_wide", theme::Brightness::Light, 1280},
                          Look{"dark_wide", theme::Brightness::Dark, 1280},
                          Look{"light_wide_pdf", theme::Brightness::Light, 1100, QStringLiteral("en"), ChatKey{204, 504, QString()}}};
    for (const QString& lang : shelltest::mainScreenLanguages()) {
        if (lang == QLatin1String("en"))
            continue;
        const ChatKey chat = L10n::isRightToLeft(lang) ? ChatKey{305, 505, QStringLiteral("g-omar")} : ChatKey{101, 501, QString()};
        out.push_back(Look{"light_wide_" + lang.toStdString(), theme::Brightness::Light, 1280, lang, chat});
        out.push_back(Look{"dark_narrow_" + lang.toStdString(), theme::Brightness::Dark, 600, lang, chat});
    }
    return out;
}

class ChatsLooks : public ChatsTest, public ::testing::WithParamInterface<Look> {
protected:
    HomeShell* shell = nullptr;

    void SetUp() override { theme::Manager::I().setBrightness(GetParam().brightness); }
    // The next test's session is another.
    void TearDown() override { images::appImages().setApi(nullptr); }

    void build()
    {
        const QString lang = GetParam().lang;
        shelltest::loadCatalogueFor(lang);
        settings.setLanguage(lang);
        shelltest::putLanguage(window.get(), lang);
        signInAs(kReception);
        images::appImages().setApi(&state->api());
        shell = new HomeShell(*state);
        show(shell, {GetParam().width, 760});
        ASSERT_TRUE(test::waitUntil([&] { return state->chats() && !state->chats()->chats().isEmpty(); }));
        test::spin(50);
    }
    ChatView* openChat()
    {
        std::optional<models::Chat> chat = state->chats()->byKey(GetParam().chat);
        EXPECT_TRUE(chat);
        if (!chat)
            return nullptr;
        shell->openChat(*chat);
        ChatView* view = nullptr;
        EXPECT_TRUE(test::waitUntil([&] {
            if (ChatPage* page = shell->chatRoute())
                view = page->view();
            else if (auto* body = qobject_cast<shell::ChatsBody*>(shell->sectionScreen(QStringLiteral("chats"))))
                view = body->chatView();
            return view && !view->state()->controller()->messages().isEmpty();
        }));
        // The pictures come over the network.
        test::spin(300);
        return view;
    }
    QString path(const char* what) const
    {
        return QStringLiteral("chats/%1_%2.png").arg(QString::fromStdString(GetParam().name), QLatin1String(what));
    }
};

TEST_P(ChatsLooks, TheListAndAConversation)
{
    build();
    EXPECT_TRUE(test::grabToPng(window.get(), path("list")));
    ChatView* view = openChat();
    ASSERT_NE(view, nullptr);
    // The reply box as the conversation opens: the hint, before any text.
    EXPECT_TRUE(test::grabToPng(view->composer(), path("composer")));
    view->composer()->field()->setPlainText(QStringLiteral("We can bring them in ten minutes."));
    test::spin(50);
    EXPECT_TRUE(test::grabToPng(window.get(), path("conversation")));
}

TEST_P(ChatsLooks, TheEmojiPickerAndTheViewer)
{
    build();
    ChatView* view = openChat();
    ASSERT_NE(view, nullptr);
    view->composer()->toggleEmoji();
    ASSERT_NE(view->composer()->picker(), nullptr);
    test::spin(30);
    EXPECT_TRUE(test::grabToPng(view->composer()->picker()->window(), path("emoji_picker")));
    view->composer()->toggleEmoji();

    // A picture reached by Tab, with its focus ring.
    if (BubbleRow* row = view->messages()->rowOf(QStringLiteral("m4008")); row && row->image()) {
        ASSERT_TRUE(test::waitUntil([&] { return row->image()->isLoaded(); }));
        row->image()->setFocus(Qt::TabFocusReason);
        test::spin(30);
        EXPECT_TRUE(test::grabToPng(row, path("picture_focused")));
    }

    ImageViewer* viewer = ImageViewer::open(view, state->api(),
                                            {models::Attachment::of(QString::fromLatin1(sample::SampleHotel::kPoolPicture))}, 0);
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return viewer->isLoaded(0); }));
    test::spin(50);
    EXPECT_TRUE(test::grabToPng(window.get(), path("viewer")));
}

INSTANTIATE_TEST_SUITE_P(Looks, ChatsLooks, ::testing::ValuesIn(looks()),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace chatstest
