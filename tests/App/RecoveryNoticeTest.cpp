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
