/*
 * Puts the private-account page in a window with a toast layer and answers its URL-launcher calls
 * through a channel handler the test controls. The tests check the visibility table's icons. They
 * check that only a well-formed Steam ID enables the button and opens that profile's settings
 * address. They check that a refused or failed open gives one danger toast, and that an answer
 * arriving after the page is deleted shows nothing.
 */
#include "app/core/BuildSettings.h"
#include "app/steam/local/SteamInstallationHolders.h"
#include "app/ui/settings/PrivateAccountPage.h"
#include "app/ui/kit/DisabledWrapper.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/StatusToast.h"
#include "app/ui/kit/ToastLayer.h"
#include "engine/channels/ChannelNames.h"
#include "engine/channels/ChannelRegistry.h"
#include "engine/channels/MethodChannel.h"
#include "engine/state/Container.h"

#include <QCoreApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kestrovin;

namespace {

// The URL launcher as the host answers it: each call recorded, answered as the test says.
class UrlChannel {
public:
    using Answer = std::function<void(const ChannelReply&)>;
    // With an answer, each call is replied to at once. With none, the reply is kept in pending so
    // a test can answer it later.
    explicit UrlChannel(Answer answer)
        : m_answer(std::move(answer))
    {
        registry.registrarFor(QStringLiteral("UrlLauncher"))
            ->setMethodHandler(QString::fromLatin1(channels::urlLauncher), [this](const MethodCall& call, const ChannelReply& reply) {
                urls.push_back(call.argument(QStringLiteral("url")).toString());
                if (m_answer)
                    m_answer(reply);
                else
                    pending = std::make_unique<ChannelReply>(reply);
            });
    }
    ChannelRegistry registry;
    std::vector<QString> urls;
    std::unique_ptr<ChannelReply> pending;

private:
    Answer m_answer;
};

// A page in a window with a toast layer, as under the root app.
struct Window {
    explicit Window(const QString& steamId, UrlChannel& channel)
        : container(Overrides().add(steamIdProvider, ValueProvider<QString>([steamId](Ref) { return steamId; })))
    {
        root.resize(1000, 1600);
        layer = new ToastLayer(&root);
        auto* layout = new QVBoxLayout(&root);
        // The opener sends through this channel's registry, so every open lands in the handler
        // above.
        page = new PrivateAccountPage(container, UrlOpener(&channel.registry));
        layout->addWidget(page);
        root.show();
    }
    std::vector<QString> toasts() const
    {
        std::vector<QString> texts;
        for (StatusToast* toast : layer->toasts())
            texts.push_back(toast->message());
        return texts;
    }
    void press()
    {
        // Where a real click lands: the button, or whatever lies over it.
        DisabledWrapper* wrapper = page->openButtonWrapper();
        const QPoint centre = page->openButton()->geometry().center();
        // When the button is disabled something else may lie at its centre, so the click goes to
        // whatever childAt finds there.
        QWidget* target = wrapper->childAt(centre);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(wrapper, centre));
        // Several event passes let the reply, and any toast it triggers, arrive.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    Container container;
    QWidget root;
    ToastLayer* layer = nullptr;
    // A QPointer so that deleting the page in a test leaves this null rather than dangling.
    QPointer<PrivateAccountPage> page;
};

// The toast names only the host of the community base, not the full profile address.
const QString failureToast = QStringLiteral("Couldn't open your browser \u2014 visit ") + QUrl(build::steamCommunityBase()).host()
    + QStringLiteral(" and open your privacy settings manually.");

} // namespace

TEST(PrivateAccountPageTest, TheTableShowsChecksAndPartialsPerProfile)
{
    UrlChannel channel([](const ChannelReply& reply) { reply.success(true); });
    Window window(QString(), channel);
    std::vector<PrivateFeatureLevel> levels;
    for (VisibilityLevelIcon* icon : window.page->visibilityTable()->levelIcons())
        levels.push_back(icon->level());
    using L = PrivateFeatureLevel;
    // Eight icons in table order, built with an empty Steam ID, so the table does not depend on
    // the ID.
    EXPECT_EQ(levels, (std::vector<L>{L::yes, L::partial, L::yes, L::partial, L::yes, L::yes, L::yes, L::yes}));
    EXPECT_EQ(window.page->visibilityTable()->levelIcons()[1]->iconRole(), IconRole::partial);
    EXPECT_EQ(window.page->visibilityTable()->levelIcons()[0]->iconRole(), IconRole::check);
}

TEST(PrivateAccountPageTest, OnlyASteamId64EnablesTheButtonAndReachesTheAddress)
{
    const QString id = QStringLiteral("76561197960265729");
    // Only the exact 17-digit ID enables the button. One digit short, one digit too many, a
    // trailing letter, a path and surrounding spaces are all refused.
    const struct {
        QString steamId;
        bool enabled;
    } cases[] = {
        {"", false}, {id, true}, {"7656119796026572", false}, {"765611979602657290", false},
        {"7656119796026572x", false}, {"123/../4", false}, {" 76561197960265729 ", false},
    };
    for (const auto& c : cases) {
        UrlChannel channel([](const ChannelReply& reply) { reply.success(true); });
        Window window(c.steamId, channel);
        EXPECT_EQ(!window.page->openButtonWrapper()->isControlDisabled(), c.enabled) << c.steamId.toStdString();
        window.press();
        if (c.enabled) {
            ASSERT_EQ(channel.urls.size(), 1u);
            EXPECT_EQ(channel.urls[0], build::steamCommunityBase() + "/profiles/" + id + "/edit/settings");
        } else {
            EXPECT_TRUE(channel.urls.empty()) << "a disabled button reaches nothing";
            // A disabled button shows the forbidden cursor on whatever lies over it.
            EXPECT_EQ(window.page->openButtonWrapper()->childAt(window.page->openButton()->geometry().center())->cursor().shape(),
                      Qt::ForbiddenCursor);
        }
        // Every answer here is success(true), so neither the enabled nor the disabled case may
        // toast.
        EXPECT_TRUE(window.toasts().empty());
    }
}

TEST(PrivateAccountPageTest, ABrowserThatDoesNotOpenGivesOneToast)
{
    const QString id = QStringLiteral("76561197960265729");
    // A false success and an error reply must behave the same: one danger toast with the same
    // text.
    const std::vector<UrlChannel::Answer> answers{
        [](const ChannelReply& reply) { reply.success(false); },
        [](const ChannelReply& reply) { reply.error(QStringLiteral("failed"), QStringLiteral("no browser")); },
    };
    for (const auto& answer : answers) {
        UrlChannel channel(answer);
        Window window(id, channel);
        window.press();
        EXPECT_EQ(window.toasts(), std::vector<QString>{failureToast});
        EXPECT_EQ(window.layer->toasts()[0]->tone(), StatusTone::danger);
    }
}

TEST(PrivateAccountPageTest, AnAnswerAfterThePageClosedShowsNothing)
{
    UrlChannel channel(nullptr);
    Window window(QStringLiteral("76561197960265729"), channel);
    window.press();
    ASSERT_TRUE(channel.pending);
    // The held answer arrives only after the page is gone, and must not produce a toast.
    delete window.page;
    channel.pending->success(false);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(window.toasts().empty());
}
