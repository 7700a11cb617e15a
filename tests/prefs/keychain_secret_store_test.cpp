// The desktop keyring adapter where no keyring can be reached (the test runs
// with a session bus address that leads nowhere): every operation reports a
// failure promptly instead of hanging, and the token store keeps the token
// for the run.
#include "core/prefs_store.h"
#include "core/token_store.h"
#include "keychain_secret_store.h"

#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using Status = platform::SecretStore::ReadResult::Status;

class KeychainWithoutKeyringTest : public ::testing::Test {
protected:
    // Read when the first keyring job connects to the bus, so this holds as
    // long as nothing in this binary reached a real session bus before.
    static void SetUpTestSuite()
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavio-test-bus");
    }
};

TEST_F(KeychainWithoutKeyringTest, EveryOperationReportsItsFailure)
{
    platform::KeychainSecretStore keyring(QStringLiteral("TavioTest"));
    const auto written = test::await(keyring.write("tv_token", "tok-k"));
    EXPECT_FALSE(written.ok);
    EXPECT_FALSE(written.error.isEmpty());
    EXPECT_FALSE(written.error.contains("tok-k"));

    const auto read = test::await(keyring.read("tv_token"));
    EXPECT_EQ(read.status, Status::Failed);
    EXPECT_TRUE(read.value.isEmpty());

    EXPECT_FALSE(test::await(keyring.remove("tv_token")).ok);
}

TEST_F(KeychainWithoutKeyringTest, TokenStoreKeepsTheTokenInMemory)
{
    auto prefs = PrefsStore::inMemory();
    TokenStore tokens(prefs, std::make_shared<platform::KeychainSecretStore>(QStringLiteral("TavioTest")));
    test::await(tokens.write("tok-l"));
    EXPECT_EQ(test::await(tokens.read()), QString("tok-l"));
    EXPECT_FALSE(prefs->contains("tv_token"));
    test::await(tokens.clear());
    EXPECT_EQ(test::await(tokens.read()), std::nullopt);
}

} // namespace
