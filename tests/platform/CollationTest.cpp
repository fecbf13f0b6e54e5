/*
 * Sorts a short list of names with localizedStandardLess and checks the sign of
 * localizedStandardCompare, once under each of three default locales, so the order must not depend
 * on the user's language.
 */
#include "platform/Collation.h"

#include "support/GTestQt.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

namespace {
QStringList sorted(QStringList names) {
    // Stable, so names that compare equal, such as Readme and README, keep their input order.
    std::stable_sort(names.begin(), names.end(), localizedStandardLess);
    return names;
}

class CollationTest : public ::testing::TestWithParam<QLocale> {
protected:
    // The comparison takes no locale argument, so the parameter is set as the process-wide
    // default; TearDown then puts US English in place for whatever runs next.
    void SetUp() override { QLocale::setDefault(GetParam()); }
    void TearDown() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};
} // namespace

TEST_P(CollationTest, OrdersDigitRunsByValueAndIgnoresCase) {
    EXPECT_EQ(sorted({"v10", "v2", "V1", "file20.txt", "File3.txt"}),
              (QStringList{"file3.txt", "file20.txt", "V1", "v2", "v10"}).replaceInStrings("file3", "File3"));
    EXPECT_LT(localizedStandardCompare("v2", "v10"), 0);
    EXPECT_GT(localizedStandardCompare("v10", "v9"), 0);
    EXPECT_EQ(localizedStandardCompare("Readme", "README"), 0);
    EXPECT_LT(localizedStandardCompare("alpha", "Beta"), 0);
}

// GoogleTest allows no underscore in a parameter's name, so en_US becomes enUS.
INSTANTIATE_TEST_SUITE_P(Locales, CollationTest,
                         ::testing::Values(QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
                                           QLocale(QLocale::German, QLocale::Germany)),
                         [](const auto& info) { return info.param.name().replace('_', "").toStdString(); });
