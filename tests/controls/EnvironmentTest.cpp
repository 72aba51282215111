#include "controls/RuntimeDir.h"

#include <QFileInfo>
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

#include <QFontDatabase>

// Names of Chinese and Japanese clients must not show as boxes: the packages the scripts
// install include a font that covers them.
TEST(Fonts, ChineseAndJapaneseTextHasAFont)
{
    EXPECT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty());
    EXPECT_FALSE(QFontDatabase::families(QFontDatabase::Japanese).isEmpty());
}
