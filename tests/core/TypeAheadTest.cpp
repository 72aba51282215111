// The type-ahead of searchable combo boxes, driven by key presses with a controlled clock.
#include "CoreFixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QSignalSpy>
#include <QTest>

using namespace core_tests;

namespace {

// The cases lean on this order: "n" and "ne" first reach Nebraska, "new" reaches New Jersey before
// New York, "no" North Carolina and "w" only Wyoming; nothing begins with "o" or "x".
const QStringList kStates = {"Alabama", "Nebraska", "Nevada", "New Jersey", "New York", "North Carolina",
                             "Wyoming"};

class TypeAhead : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetProgramState();
        // The fixture keeps a raw pointer to the fake clock while setClock takes ownership through
        // the unique_ptr, so clock is only usable until TearDown hands setClock a nullptr.
        clock = new FakeClock;
        ferrow::setClock(std::unique_ptr<ferrow::Clock>(clock));
        for (QComboBox* c : {&a, &b}) {
            c->addItems(kStates);
            // Both boxes start with no entry chosen, so an empty currentText means no search has
            // matched yet.
            c->setCurrentIndex(-1);
            // Both boxes get type-ahead so a test can move between them and see whether a search
            // carries over.
            modMain::InstallTypeAhead(c);
        }
    }
    void TearDown() override
    {
        ferrow::setClock(nullptr);
        resetProgramState();
    }

    // The clock moves by waitMs before the key, so waitMs is the pause since the previous key,
    // which the type-ahead compares with KeyPressDelay.
    void press(QComboBox* combo, qint64 waitMs, QChar ch)
    {
        clock->advanceMs(waitMs);
        QTest::keyClick(combo, ch.toLatin1());
    }
    void pressKey(QComboBox* combo, qint64 waitMs, Qt::Key key)
    {
        clock->advanceMs(waitMs);
        QTest::keyClick(combo, key);
    }

    QComboBox a, b;
    FakeClock* clock = nullptr;
};

struct Case {
    const char* name;
    // Copied into modMain::KeyPressDelay; the cases read it as seconds: with 1, a 999 ms pause
    // appends and a 1000 ms pause starts anew.
    double delay;
    // letters typed into combo a, each after the pause before it (ms)
    std::vector<std::pair<qint64, char>> keys;
    const char* selected; // "" for no selection
};

class TypeAheadCases : public TypeAhead, public ::testing::WithParamInterface<Case> {};

TEST_P(TypeAheadCases, SelectsTheFirstEntryBeginningWithTheSearch)
{
    const Case& c = GetParam();
    modMain::KeyPressDelay = c.delay;
    for (auto [wait, ch] : c.keys)
        press(&a, wait, QLatin1Char(ch));
    EXPECT_EQ(a.currentText().toStdString(), c.selected);
}

// In PauseOfTheDelayStartsAnew, "n" and "ne" both choose Nebraska, then a 1000 ms pause at a 1 s
// delay drops "ne" and "w" alone finds Wyoming; FailedSearchIsExtended builds "xa", which matches
// nothing, rather than searching "a" for Alabama.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypeAheadCases,
    ::testing::Values(
        Case{"ThreeLettersWithinTheDelay", 1, {{0, 'n'}, {300, 'e'}, {300, 'w'}}, "New Jersey"},
        Case{"AnyCase", 1, {{0, 'N'}, {300, 'E'}, {300, 'W'}, {300, ' '}, {300, 'y'}}, "New York"},
        Case{"PauseOfTheDelayStartsAnew", 1, {{0, 'n'}, {300, 'e'}, {1000, 'w'}}, "Wyoming"},
        Case{"JustUnderTheDelayAppends", 1, {{0, 'n'}, {999, 'o'}}, "North Carolina"},
        Case{"NoMatchKeepsSelection", 1, {{0, 'n'}, {100, 'x'}}, "Nebraska"},
        Case{"FailedSearchIsExtended", 1, {{0, 'x'}, {100, 'a'}}, ""},
        Case{"ZeroDelayEveryKeyStartsAnew", 0, {{0, 'n'}, {1, 'o'}}, "Nebraska"},
        Case{"LongDelay", 5, {{0, 'n'}, {4000, 'o'}}, "North Carolina"}),
    [](const auto& info) { return std::string(info.param.name); });

// "o" typed 100 ms after "n" would make "no" in one box, so the empty results show each box keeps
// a search of its own.
TEST_F(TypeAhead, AnotherComboStartsANewSearchAndSoDoesComingBack)
{
    modMain::KeyPressDelay = 10;
    press(&a, 0, 'n');
    press(&b, 100, 'o');
    EXPECT_EQ(b.currentText(), "") << "searched \"o\" alone, not \"no\"";
    press(&b, 100, 'w');
    EXPECT_EQ(b.currentText(), "") << "\"ow\" matches nothing";
    press(&a, 100, 'o');
    EXPECT_EQ(a.currentText(), "Nebraska") << "back in a: \"o\" alone again";
}

TEST_F(TypeAhead, ControlKeysAreAppendedAndNeverReachTheList)
{
    modMain::KeyPressDelay = 10;
    // Index 4 is New York; the search still runs from the list's top, so "n" gives Nebraska, not
    // an entry after New York.
    a.setCurrentIndex(4);
    press(&a, 0, 'n');
    EXPECT_EQ(a.currentText(), "Nebraska");
    pressKey(&a, 100, Qt::Key_Backspace);
    EXPECT_EQ(a.currentText(), "Nebraska") << "Backspace moves nothing";
    press(&a, 100, 'o');
    EXPECT_EQ(a.currentText(), "Nebraska") << "the search is now n, Backspace, o";
    // Down moves from Nebraska at index 1 to Nevada at index 2.
    pressKey(&a, 100, Qt::Key_Down);
    EXPECT_EQ(a.currentText(), "Nevada") << "keys without a character keep their list behaviour";
}

TEST_F(TypeAhead, AChoiceRunsTheChangeHandlingOnce)
{
    modMain::KeyPressDelay = 1;
    QSignalSpy changed(&a, &QComboBox::currentIndexChanged);
    QSignalSpy activated(&a, &QComboBox::activated);
    press(&a, 0, 'n');
    press(&a, 100, 'e');
    // "n" moves from no entry to Nebraska and "ne" finds Nebraska again, so the index changes once
    // while activated fires for both keys.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(activated.count(), 2) << "each found entry is chosen, as with the mouse";
    press(&a, 100, 'z');
    EXPECT_EQ(activated.count(), 2) << "nothing found, nothing chosen";
}

TEST_F(TypeAhead, ASavedDelayAppliesFromTheNextKey)
{
    modMain::KeyPressDelay = 1;
    press(&a, 0, 'n');
    modMain::KeyPressDelay = 5;
    // The delay is read as each key arrives: 3000 ms is past the 1 s in force at "n" but within
    // the 5 s set before "o", so "no" gives North Carolina.
    press(&a, 3000, 'o');
    EXPECT_EQ(a.currentText(), "North Carolina");
}

TEST_F(TypeAhead, WallClockJumpsDoNotMatter)
{
    modMain::KeyPressDelay = 1;
    clock->setNow(QDateTime(QDate(2010, 12, 2), QTime(23, 59, 59, 900)));
    press(&a, 0, 'n');
    // The wall time moves only 200 ms, across midnight, between the keys; the expected Nebraska
    // shows the 5000 ms advance is what counts, so "o" starts anew and matches nothing.
    clock->setNow(QDateTime(QDate(2010, 12, 3), QTime(0, 0, 0, 100)));
    press(&a, 5000, 'o');
    EXPECT_EQ(a.currentText(), "Nebraska") << "five seconds passed, whatever the time of day says";
}

} // namespace

namespace {

TEST_F(TypeAhead, TheDroppedDownListSearchesAsTheBoxDoes)
{
    // The list is made only when it is first dropped down; it searches from then on.
    modMain::KeyPressDelay = 10;
    a.show();
    a.showPopup();
    ASSERT_TRUE(a.view()->isVisible());
    // Keys go to the popup's view rather than the box, with the clock stepped as press() steps it.
    clock->advanceMs(0);
    QTest::keyClick(a.view(), 'n');
    clock->advanceMs(100);
    QTest::keyClick(a.view(), 'o');
    EXPECT_EQ(a.currentText(), "North Carolina");
    // The view's current row follows the chosen entry.
    EXPECT_EQ(a.view()->currentIndex().row(), kStates.indexOf("North Carolina"));
    a.hidePopup();
}

} // namespace
