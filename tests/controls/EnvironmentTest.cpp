#include "controls/RuntimeDir.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

TEST(RuntimeDir, UnsetGetsAPrivateFolderSetIsKept)
{
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    const QString dir = ferrow::ensureRuntimeDir();
    ASSERT_FALSE(dir.isEmpty());
    EXPECT_EQ(qgetenv("XDG_RUNTIME_DIR"), QFile::encodeName(dir));
    const QFileInfo info(dir);
    EXPECT_TRUE(info.isDir());
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFileDevice::Permissions());

    qputenv("XDG_RUNTIME_DIR", "/somewhere/else");
    EXPECT_EQ(ferrow::ensureRuntimeDir(), "/somewhere/else");
    if (saved.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", saved);
}

// What no other account may create or hold lives in a folder of the real user's that nobody
// else may enter: the session's when it is such a folder, else the program's own.
TEST(RuntimeDir, ThePrivateFolderIsTheUsersAndClosedToOthers)
{
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    auto mode = [](const QString& dir) {
        struct stat st {};
        return ::lstat(QFile::encodeName(dir).constData(), &st) == 0 && st.st_uid == ::getuid() ? st.st_mode & 0777
                                                                                                  : 01000u;
    };
    QTemporaryDir session;
    ::chmod(QFile::encodeName(session.path()).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(session.path()));
    EXPECT_EQ(ferrow::privateRuntimeDir(), session.path());

    ::chmod(QFile::encodeName(session.path()).constData(), 0755);
    const QString own = ferrow::privateRuntimeDir();
    EXPECT_NE(own, session.path()) << "a folder others may read is not private";
    EXPECT_EQ(mode(own), 0700u) << own.toStdString();
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(ferrow::privateRuntimeDir(), own);
    if (saved.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", saved);
}

#include <QFontDatabase>

// Names of Chinese and Japanese clients must not show as boxes: the packages the scripts
// install include a font that covers them.
TEST(Fonts, ChineseAndJapaneseTextHasAFont)
{
    EXPECT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty());
    EXPECT_FALSE(QFontDatabase::families(QFontDatabase::Japanese).isEmpty());
}
