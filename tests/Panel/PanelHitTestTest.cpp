/*
 * Checks whether a click at a given point is delivered to the panel or dismisses it. The answer
 * depends on the window's bounds, the expanded state and the canvas inset, so each row supplies
 * all of them. Points are in window coordinates, where the card area begins at (32, 32) inside the
 * margin.
 */
#include <gtest/gtest.h>

#include "Panel/PanelHitTest.h"

TEST(PanelHitTestTest, TheHitRule)
{
    // Taking 32 off each side leaves a card area of 580 by 456; it ends at y = 488, which puts
    // (300, 500) in the bottom margin.
    const QSizeF closed(644, 520);
    const QSizeF open(1080, 520);     // card area 1016 wide
    const QSizeF enlarged(1456, 891); // the window grown for the expanded card
    const auto deliver = HitDecision::deliver;
    const auto dismiss = HitDecision::dismiss;
    const struct {
        const char* label;
        QSizeF bounds;
        // The gap is half-open: dx 580 is in it, while dx 579 and dx 596 belong to the cards
        // beside it.
        QPointF point;
        bool expanded;
        QSizeF inset;
        HitDecision expected;
    } table[] = {
        {"closed: 20 inside the window's edge, in the margin", closed, {20, 200}, false, {0, 0}, dismiss},
        {"closed: the bottom margin", closed, {300, 500}, false, {0, 0}, dismiss},
        {"closed: inside the list card", closed, {100, 100}, false, {0, 0}, deliver},
        {"closed: the card area's corner", closed, {32, 32}, false, {0, 0}, deliver},
        {"side open: in the gap (dx 585)", open, {32 + 585, 100}, false, {0, 0}, dismiss},
        {"side open: the gap's first point (dx 580)", open, {32 + 580, 100}, false, {0, 0}, dismiss},
        {"side open: the list card's right edge (dx 579)", open, {32 + 579, 100}, false, {0, 0}, deliver},
        {"side open: the side card (dx 597)", open, {32 + 597, 100}, false, {0, 0}, deliver},
        {"side open: the side card's left edge (dx 596)", open, {32 + 596, 100}, false, {0, 0}, deliver},
        {"closed is never split: dx 585 is outside a 580 card area", closed, {32 + 585, 100}, false, {0, 0}, dismiss},
        {"canvas inset, not expanded: inside the card", enlarged, {500, 300}, false, {10, 0}, dismiss},
        {"canvas inset in height only", enlarged, {500, 300}, false, {0, 4}, dismiss},
        {"expanded: a margin point", enlarged, {5, 5}, true, {406, 116}, deliver},
        {"expanded: in the old gap", open, {32 + 585, 100}, true, {0, 0}, deliver},
    };
    for (const auto& row : table)
        EXPECT_EQ(hitDecision(row.point, row.bounds, row.expanded, row.inset), row.expected) << row.label;
}
