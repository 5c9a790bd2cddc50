#include <gtest/gtest.h>

#include "App/RecoveryNotice.h"
#include "Util/EnglishPlurals.h"

// What the repair's notice says it kept, and, where the prune of expired history removed items the
// repair had counted, how many and why.
TEST(RecoveryNoticeTest, SaysWhatRetentionRemovedBesideWhatWasKept)
{
    EnglishPlurals::install();
    const struct {
        qint64 kept;
        qint64 expired;
        bool damagedRemoved;
        const char* detail;
    } cases[] = {
        {6909, 0, false, "It kept 6909 items. The damaged file is kept at /lib/d.sqlite."},
        {6909, 13181, false,
            "It kept 6909 items. It removed 13181 items older than History keeps (Settings > History). The damaged "
            "file is kept at /lib/d.sqlite."},
        {1, 1, true,
            "It kept 1 item. It removed 1 item older than History keeps (Settings > History). The damaged file held "
            "what you deleted meanwhile, so it was removed."},
    };
    for (const auto& c : cases) {
        LibraryRecovery::Outcome outcome;
        outcome.damagedFile = "/lib/d.sqlite";
        outcome.kept = c.kept;
        outcome.expired = c.expired;
        outcome.damagedRemoved = c.damagedRemoved;
        const RecoveryNotice::Text text = RecoveryNotice::of(outcome);
        EXPECT_EQ(text.message, "Tavrix found your library damaged and started a new one.");
        EXPECT_EQ(text.detail, c.detail);
    }
}

// A repair given up after two tries cut short by kills used to say only "the repair failed 2 times",
// and nothing but moving recovery.json away by hand began it again. The alert says what happened and
// offers to repair it now.
TEST(RecoveryNoticeTest, ARepairGivenUpSaysWhatHappenedAndOffersToTryAgain)
{
    const struct { const char* name; QString failure; const char* detail; } cases[] = {
        {"cut short by kills",
            "the repair was begun 2 times and cut short each time (Tavrix ended while it ran), so it is not begun again by itself",
            "the repair was begun 2 times and cut short each time (Tavrix ended while it ran), so it is not begun again by "
            "itself.\n\nYour library is kept as it is at /lib/fenwix.sqlite. Choose Try Again to repair it now."},
        {"failed",
            "the repair was tried 2 times and not done, the last time because: database or disk is full",
            "the repair was tried 2 times and not done, the last time because: database or disk is full.\n\nYour library "
            "is kept as it is at /lib/fenwix.sqlite. Choose Try Again to repair it now."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryRecovery::Outcome outcome;
        outcome.damagedFile = "/lib/fenwix.sqlite";
        outcome.failure = c.failure;
        outcome.givenUp = true;
        QStringList alerted, offered;
        int repairs = 0;
        RecoveryNotice::tell([&](const QString& message, const QString& detail) { alerted << message << detail; },
            [&](const QString& message, const QString& detail, const QString& action, std::function<void()> act) {
                offered << message << detail << action;
                act();
            },
            outcome, [&] { ++repairs; });
        EXPECT_EQ(alerted, QStringList());
        EXPECT_EQ(offered, (QStringList{"Tavrix could not repair your damaged library.", c.detail, "Try Again"}));
        EXPECT_EQ(repairs, 1);
    }
    // Any other outcome is only said.
    LibraryRecovery::Outcome repaired;
    repaired.kept = 3;
    QStringList alerted;
    RecoveryNotice::tell([&](const QString& message, const QString&) { alerted << message; },
        [&](const QString&, const QString&, const QString&, std::function<void()>) { ADD_FAILURE() << "offered a repair"; },
        repaired, [] {});
    EXPECT_EQ(alerted, QStringList{"Tavrix found your library damaged and started a new one."});
}
