/*
 * Replays each row's offers into a holder, then asks for the value at one count. An answer is
 * expected only when that count equals the highest count offered. Among offers with equal counts,
 * the last to arrive wins.
 */
#include <gtest/gtest.h>

#include <QString>
#include <utility>
#include <vector>

#include "Util/StampedValue.h"

TEST(StampedValue, AnswersOnlyAtItsOwnCountAndAnOlderReadNeverReplacesANewerOne)
{
    struct Case {
        const char* name;
        std::vector<std::pair<uint64_t, const char*>> offers; // in order of arrival
        uint64_t now;
        const char* answer; // nullptr: none
    };
    const std::vector<Case> cases = {
        {"nothing offered", {}, 0, nullptr},
        {"read at the current count", {{4, "a"}}, 4, "a"},
        {"written since the read", {{4, "a"}}, 5, nullptr},
        {"a newer read replaces an older one", {{4, "a"}, {6, "b"}}, 6, "b"},
        {"an older read arriving late is dropped", {{6, "b"}, {4, "a"}}, 6, "b"},
        {"an older read arriving late is no answer for its own count either", {{6, "b"}, {4, "a"}}, 4, nullptr},
        {"a second read at the same count replaces the first", {{4, "a"}, {4, "c"}}, 4, "c"},
    };
    for (const Case& c : cases) {
        // A new holder per row, or the 6 kept by one row would make the next row's 4 look late.
        StampedValue<QString> value;
        for (const auto& [count, text] : c.offers)
            value.offer(count, QString::fromLatin1(text));
        const QString* answer = value.at(c.now);
        if (!c.answer) {
            EXPECT_EQ(answer, nullptr) << c.name;
            continue;
        }
        // ASSERT, not EXPECT: the next line dereferences the pointer, so a null must end the test
        // here.
        ASSERT_NE(answer, nullptr) << c.name;
        EXPECT_EQ(*answer, QString::fromLatin1(c.answer)) << c.name;
    }
}
