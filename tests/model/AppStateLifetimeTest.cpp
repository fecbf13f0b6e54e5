#include "ModelTestSupport.h"
#include "model/AppState.h"
#include "model/FileWatcher.h"
#include "support/Await.h"
#include "support/GTestQt.h"

#include <QSettings>
#include <gtest/gtest.h>
#include <memory>

// The window that owns the state can close while an open is still running; the open's task
// then resumes with the state gone and must leave everything alone.
TEST(AppStateLifetime, AStateDestroyedWhileOpeningIsNotTouchedAgain) {
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
    const auto lastRepository = [] {
        return QSettings(QStringLiteral("Pindrel"), QStringLiteral("Pindrel"))
            .value(AppState::lastRepositoryKey);
    };
    QSettings(QStringLiteral("Pindrel"), QStringLiteral("Pindrel")).clear();

    {
        SCOPED_TRACE("destroyed while the folder is probed");
        auto state = std::make_unique<AppState>(std::optional<GitHubCLI>());
        QCoro::Task<> task = state->openRepository(repo.path());
        state.reset();
        await(std::move(task));
        EXPECT_FALSE(lastRepository().isValid());
    }
    {
        SCOPED_TRACE("destroyed while the new model loads");
        auto state = std::make_unique<AppState>(std::optional<GitHubCLI>());
        std::shared_ptr<RepositoryModel> model;
        QObject::connect(state.get(), &AppState::repositoryChanged, [&] { model = state->repository(); });
        QCoro::Task<> task = state->openRepository(repo.path());
        ASSERT_TRUE(waitUntil([&] { return model != nullptr; }));
        state.reset();
        await(std::move(task));
        EXPECT_EQ(model->commits().size(), 1); // the load itself still finishes
        EXPECT_EQ(model->fileWatcher(), nullptr) << "a model nobody shows is never watched";
    }
    QSettings(QStringLiteral("Pindrel"), QStringLiteral("Pindrel")).clear();
}
