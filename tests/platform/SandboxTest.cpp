/*
 * Checks that the sandbox answer is looked up once and then kept, and that access to a file goes
 * through hooks a test can swap. Both are static state of Sandbox, so the fixture resets it before
 * and after each test; without that, a kept answer or count would leak into the next one.
 */
#include "platform/Sandbox.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

class SandboxTest : public ::testing::Test
{
protected:
    void SetUp() override { Sandbox::ResetForTesting(); }
    void TearDown() override { Sandbox::ResetForTesting(); }
};

TEST_F(SandboxTest, LinuxIsNotSandboxedAndAsksOnce)
{
    EXPECT_EQ(Sandbox::CheckCount(), 0);
    EXPECT_FALSE(Sandbox::IsSandboxed());
    EXPECT_FALSE(Sandbox::IsSandboxed());
    EXPECT_EQ(Sandbox::CheckCount(), 1);
}

TEST_F(SandboxTest, InjectedCheckerAnswerIsKept)
{
    bool answer = true;
    Sandbox::SetCheckerForTesting([&answer] { return answer; });
    EXPECT_TRUE(Sandbox::IsSandboxed());
    // The checker would now say false, so a second true can come from the kept answer alone.
    answer = false;
    EXPECT_TRUE(Sandbox::IsSandboxed());
    EXPECT_EQ(Sandbox::CheckCount(), 1);

    // A new checker is asked afresh.
    Sandbox::SetCheckerForTesting([] { return false; });
    EXPECT_EQ(Sandbox::CheckCount(), 0);
    EXPECT_FALSE(Sandbox::IsSandboxed());
    EXPECT_EQ(Sandbox::CheckCount(), 1);
}

TEST_F(SandboxTest, DefaultAccessIsGrantedToExistingFilesOnly)
{
    QTemporaryDir dir;
    EXPECT_TRUE(Sandbox::StartAccessingSecurityScopedResource(dir.path()));
    EXPECT_FALSE(Sandbox::StartAccessingSecurityScopedResource(dir.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(Sandbox::StartAccessingSecurityScopedResource(QString()));
    Sandbox::StopAccessingSecurityScopedResource(dir.path());
}

TEST_F(SandboxTest, AccessHooksReplaceAndRestoreTheDefaults)
{
    QStringList calls;
    Sandbox::SetAccessHooksForTesting(
        [&calls](const QString& path) {
            calls.append(QStringLiteral("start ") + path);
            return false;
        },
        [&calls](const QString& path) { calls.append(QStringLiteral("stop ") + path); });
    // The root folder exists, so the false has to come from the hook.
    EXPECT_FALSE(Sandbox::StartAccessingSecurityScopedResource(QStringLiteral("/")));
    Sandbox::StopAccessingSecurityScopedResource(QStringLiteral("/"));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("start /"), QStringLiteral("stop /")}));

    Sandbox::SetAccessHooksForTesting({}, {});
    EXPECT_TRUE(Sandbox::StartAccessingSecurityScopedResource(QStringLiteral("/")));
    // Still 2, one start and one stop: the last start did not reach the old hook.
    EXPECT_EQ(calls.size(), 2);
}
