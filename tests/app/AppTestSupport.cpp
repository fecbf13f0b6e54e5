#include <QSettings>
#include <gtest/gtest.h>

namespace {
// The recent list and the last repository live in the settings; every test starts without them.
class ClearSettings : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        QSettings(QStringLiteral("Pindrel"), QStringLiteral("Pindrel")).clear();
    }
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ClearSettings);
    return true;
}();
} // namespace
