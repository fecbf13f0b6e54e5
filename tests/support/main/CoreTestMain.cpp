/*
 * Runs the tests under a QCoreApplication, preparing the environment before it and settings after
 * it.
 */
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    TestEnvironment::prepareProcess();
    QCoreApplication app(argc, argv);
    TestEnvironment::prepareApplication();
    return RUN_ALL_TESTS();
}
