// The main() of every test program: Qt runs offscreen, and a PostgreSQL run without its
// server is reported once instead of failing every test.
#include "db/Database.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName("ferrow-tests");
    if (qEnvironmentVariable("FERROW_TEST_DIALECT").toLower() == "postgresql" &&
        qEnvironmentVariableIsEmpty("FERROW_TEST_PG")) {
        if (qEnvironmentVariable("CI") == "true") {
            fprintf(stderr, "PostgreSQL tests need FERROW_TEST_PG, and CI must run them.\n");
            return 1;
        }
        fprintf(stderr, "No PostgreSQL server (FERROW_TEST_PG unset): PostgreSQL run skipped.\n");
        return 0;
    }
    return RUN_ALL_TESTS();
}
