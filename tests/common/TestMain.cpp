// The main of every test program: a QApplication on the offscreen platform, a temporary home so
// that settings and data folders of one run never touch the user's, then the tests.
#include "app/widgets/App.h"
#include "common/TestEnvironment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestEnvironment::IsolateHome();
    ::testing::InitGoogleTest(&argc, argv);
    int status = 0;
    {
        App app(argc, argv);
        TestEnvironment::UseBuiltBundle();
        status = RUN_ALL_TESTS();
    }
    TestEnvironment::RemoveHome();
    return status;
}
