/*
 * Checks the wording RelativeDates::format gives a date as seen from a fixed "now", from seconds
 * up to years, in the past and the future. Because the reference time is passed in rather than
 * read from the clock, the expected texts stay the same on every run. A second test covers zone
 * offsets and an invalid date.
 */
#include "platform/RelativeDates.h"

#include "support/GTestQt.h"

#include <gtest/gtest.h>

namespace {
// Tests run with TZ=UTC; local dates are UTC dates.
QDateTime at(const char* iso) {
    // A mistyped literal would yield an invalid QDateTime, which formats as an empty text, so its
    // case would fail.
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}
} // namespace

TEST(RelativeDates, NamesTheLargestWholeUnit) {
    const QDateTime now = at("2024-03-15T12:00:00Z");
    const struct {
        const char* date;
        const char* text;
    } cases[] = {
        {"2024-03-15T12:00:00Z", "now"},
        {"2024-03-15T12:00:30Z", "in 30 seconds"},
        {"2024-03-15T11:59:59Z", "1 second ago"},
        {"2024-03-15T11:59:00Z", "1 minute ago"},
        {"2024-03-15T11:15:00Z", "45 minutes ago"},
        {"2024-03-15T09:00:00Z", "3 hours ago"},
        {"2024-03-14T12:00:00Z", "yesterday"},
        {"2024-03-13T13:00:00Z", "yesterday"}, // 47 hours: one whole day
        {"2024-03-12T12:00:00Z", "3 days ago"},
        {"2024-03-08T12:00:00Z", "last week"},
        {"2024-02-23T12:00:00Z", "3 weeks ago"},
        {"2024-02-15T12:00:00Z", "last month"},
        {"2024-02-15T12:00:01Z", "4 weeks ago"}, // a second short of a whole month
        {"2023-12-01T00:00:00Z", "3 months ago"},
        {"2023-03-15T12:00:00Z", "last year"},
        {"2021-01-01T00:00:00Z", "3 years ago"},
        {"2024-03-16T12:00:00Z", "tomorrow"},
        {"2024-05-15T12:00:00Z", "in 2 months"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RelativeDates::format(at(c.date), now), QString::fromUtf8(c.text)) << c.date;
}

TEST(RelativeDates, ComparesInstantsWhateverTheirZone) {
    const QDateTime now = at("2024-03-15T12:00:00Z");
    // 13:00 at +02:00 is 11:00 UTC, an hour before now, although its clock reading is later.
    EXPECT_EQ(RelativeDates::format(at("2024-03-15T13:00:00+02:00"), now), "1 hour ago");
    EXPECT_EQ(RelativeDates::format(QDateTime(), now), "");
}
