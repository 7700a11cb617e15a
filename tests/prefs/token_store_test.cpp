// The token store on the secure store, with the secure store failing in each
// way, and the token that earlier versions left in the preferences.
#include "core/prefs_store.h"
#include "core/token_store.h"
#include "platform/fake_secret_store.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct Fixture {
    std::shared_ptr<PrefsStore> prefs = PrefsStore::inMemory();
    std::shared_ptr<platform::FakeSecretStore> secrets = std::make_shared<platform::FakeSecretStore>();
    std::unique_ptr<TokenStore> store = std::make_unique<TokenStore>(prefs, secrets);

    // A new start over the same preferences and keyring.
    void restart() { store = std::make_unique<TokenStore>(prefs, secrets); }
    std::optional<QString> read() { return test::await(store->read()); }
};

TEST(TokenStoreTest, ReadPrefersTheSecureStoreAndFallsBackToTheLegacyPreference)
{
    struct Case {
        const char* name;
        std::optional<QString> secure; // the keyring's entry
        bool readFails;
        std::optional<QString> legacy; // the preference "tv_token"
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"keyring only", "tok-a", false, std::nullopt, "tok-a"},
        {"keyring wins over the preference", "tok-a", false, "old", "tok-a"},
        {"an empty token is a token", "", false, "old", ""},
        {"preference only", std::nullopt, false, "old", "old"},
        {"keyring read fails", "tok-a", true, "old", "old"},
        {"keyring read fails, nothing else", "tok-a", true, std::nullopt, std::nullopt},
        {"nothing saved", std::nullopt, false, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        if (c.secure)
            f.secrets->entries.insert("tv_token", *c.secure);
        f.secrets->failReads = c.readFails;
        if (c.legacy)
            f.prefs->setString("tv_token", *c.legacy);
        EXPECT_EQ(f.read(), c.expected);
        EXPECT_EQ(f.secrets->calls, QStringList{"read tv_token"});
        // Reading never moves or removes anything.
        EXPECT_EQ(f.prefs->getString("tv_token"), c.legacy);
    }
}

TEST(TokenStoreTest, WriteStoresSecurelyAndRemovesTheLegacyPreference)
{
    Fixture f;
    f.prefs->setString("tv_token", "old");
    test::await(f.store->write("tok-b"));
    EXPECT_EQ(f.secrets->entries.value("tv_token"), "tok-b");
    EXPECT_FALSE(f.prefs->contains("tv_token"));
    f.restart();
    EXPECT_EQ(f.read(), QString("tok-b"));
}

TEST(TokenStoreTest, RefusedWriteKeepsTheTokenForThisRunOnly)
{
    Fixture f;
    f.secrets->failWrites = true;
    test::await(f.store->write("tok-c"));

    // Never in the clear: neither the keyring nor the preferences hold it.
    EXPECT_FALSE(f.secrets->entries.contains("tv_token"));
    EXPECT_FALSE(f.prefs->contains("tv_token"));
    EXPECT_EQ(f.read(), QString("tok-c"));
    // Reading does not use the token up: every later read still finds it.
    EXPECT_EQ(f.read(), QString("tok-c"));

    // The next start finds no token and shows the sign-in screen.
    f.restart();
    EXPECT_EQ(f.read(), std::nullopt);
}

TEST(TokenStoreTest, RefusedWriteLeavesAnEarlierSavedTokenForTheNextStart)
{
    Fixture f;
    f.prefs->setString("tv_token", "old");
    f.secrets->failWrites = true;
    test::await(f.store->write("tok-d"));
    EXPECT_EQ(f.prefs->getString("tv_token"), QString("old"));
    f.restart();
    EXPECT_EQ(f.read(), QString("old"));
}

TEST(TokenStoreTest, ClearRemovesBothCopiesEvenWhenTheKeyringRefuses)
{
    for (bool removeFails : {false, true}) {
        SCOPED_TRACE(removeFails ? "keyring refuses the delete" : "keyring deletes");
        Fixture f;
        f.secrets->entries.insert("tv_token", "tok-e");
        f.prefs->setString("tv_token", "old");
        f.secrets->failRemoves = removeFails;
        test::await(f.store->clear());
        EXPECT_FALSE(f.prefs->contains("tv_token"));
        EXPECT_EQ(f.secrets->entries.contains("tv_token"), removeFails);
        EXPECT_EQ(f.secrets->calls, QStringList{"remove tv_token"});
    }
}

TEST(TokenStoreTest, ClearForgetsATokenKeptInMemory)
{
    Fixture f;
    f.secrets->setUnavailable(true);
    test::await(f.store->write("tok-f"));
    ASSERT_EQ(f.read(), QString("tok-f"));
    test::await(f.store->clear());
    EXPECT_EQ(f.read(), std::nullopt);
}

TEST(TokenStoreTest, ClearAfterAPendingRefusedWriteWins)
{
    Fixture f;
    f.secrets->failWrites = true;
    // Signing out while the sign-in's write is still under way.
    QCoro::Task<void> writing = f.store->write("tok-g");
    QCoro::Task<void> clearing = f.store->clear();
    test::await(std::move(writing));
    test::await(std::move(clearing));
    EXPECT_EQ(f.read(), std::nullopt);
    EXPECT_EQ(f.secrets->calls, (QStringList{"write tv_token", "remove tv_token", "read tv_token"}));
}

TEST(TokenStoreTest, KeyringComingBackReplacesTheMemoryCopy)
{
    Fixture f;
    f.secrets->failWrites = true;
    test::await(f.store->write("tok-h"));
    f.secrets->failWrites = false;
    test::await(f.store->write("tok-i"));
    EXPECT_EQ(f.secrets->entries.value("tv_token"), "tok-i");
    EXPECT_EQ(f.read(), QString("tok-i"));
}

TEST(TokenStoreTest, OperationsEndQuietlyWhenTheStoreIsGone)
{
    Fixture f;
    f.prefs->setString("tv_token", "old");
    QCoro::Task<std::optional<QString>> reading = f.store->read();
    QCoro::Task<void> clearing = f.store->clear();
    f.store.reset();
    EXPECT_EQ(test::await(std::move(reading)), std::nullopt);
    test::await(std::move(clearing));
    // The preference stays: nothing acted for a store that no longer exists.
    EXPECT_EQ(f.prefs->getString("tv_token"), QString("old"));
}

} // namespace
