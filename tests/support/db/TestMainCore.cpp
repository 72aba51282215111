// The main() of the test programs that need no widgets (the data layer): a PostgreSQL run
// without its server is reported once instead of failing every test.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("ferrow-tests");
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
