/*
 * Runs a table of change statuses through the badge's static letter and colour lookups, then
 * checks the accessible name and size hint of a badge built for each status.
 */
#include "widgets/StatusBadge.h"

#include "support/GTestQt.h"
#include "widgets/Palette.h"

#include <gtest/gtest.h>

TEST(StatusBadge, LetterColourAndLabelPerStatus) {
    struct Case {
        ChangeStatus status;
        QString letter;
        // Kept as a palette entry and resolved through systemColor() at the comparison, so the
        // table holds no literal colour values.
        SystemColor color;
        QString label;
    };
    // Colours repeat, as Renamed and Copied are both Purple, so only letter and label tell such
    // rows apart.
    const Case cases[] = {
        {ChangeStatus::Added, "A", SystemColor::Green, "added"},
        {ChangeStatus::Modified, "M", SystemColor::Blue, "modified"},
        {ChangeStatus::Deleted, "D", SystemColor::Red, "deleted"},
        {ChangeStatus::Renamed, "R", SystemColor::Purple, "renamed"},
        {ChangeStatus::Copied, "C", SystemColor::Purple, "copied"},
        {ChangeStatus::TypeChanged, "T", SystemColor::Blue, "type changed"},
        {ChangeStatus::Unmerged, "U", SystemColor::Orange, "conflicted"},
        {ChangeStatus::Untracked, "?", SystemColor::Green, "untracked"},
        {ChangeStatus::Unknown, QString::fromUtf8("\xE2\x80\xA2"), SystemColor::Blue, "changed"},
    };
    for (const Case& c : cases) {
        StatusBadge badge(c.status);
        EXPECT_EQ(StatusBadge::letter(c.status), c.letter);
        // EXPECT lets later rows run after a mismatch; the streamed label names the failing row.
        EXPECT_EQ(StatusBadge::color(c.status), systemColor(c.color)) << c.label.toStdString();
        EXPECT_EQ(badge.accessibleName(), c.label);
        EXPECT_EQ(badge.sizeHint(), QSize(18, 18));
    }
}
