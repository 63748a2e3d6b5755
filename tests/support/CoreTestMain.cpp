#include <gtest/gtest.h>

#include <QCoreApplication>

// The player runs as a process of its own here; the tests only talk to it over the session bus,
// which needs an event loop for the signals they record.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
