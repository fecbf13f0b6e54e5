#include "model/AppState.h"

#include "git/ExitCodes.h"
#include "github/GitHubAccountModel.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>

using namespace Qt::StringLiterals;

const QString AppState::lastRepositoryKey = u"LastRepositoryPath"_s;
const QString AppState::recentRepositoriesKey = u"RecentRepositoryPaths"_s;

namespace {

QSettings settings() {
    return QSettings(u"Pindrel"_s, u"Pindrel"_s);
}

// A path without dot segments, doubled or trailing slashes: how recent entries are compared.
QString standardized(const QString& path) {
    // Works on the text alone and does not resolve symbolic links: "/a//b/../c/" becomes "/a/c".
    return QDir::cleanPath(path);
}

QString lastPathComponent(const QString& path) {
    // The path is cleaned first because the file name of "/a/b/" would be empty, while that of
    // "/a/b" is "b".
    return QFileInfo(standardized(path)).fileName();
}

} // namespace

AppState::AppState(QObject* parent)
    : QObject(parent)
    , m_gitHubAccount(new GitHubAccountModel(this))
    , m_helpTopic(HelpTopic::GettingStarted) {}

AppState::AppState(std::optional<GitHubCLI> gitHubAccountCLI, QObject* parent)
    : QObject(parent)
    , m_gitHubAccount(new GitHubAccountModel(gitHubAccountCLI, this))
    , m_helpTopic(HelpTopic::GettingStarted)
    , m_repositoryGitHubExecutable(gitHubAccountCLI ? std::optional<QString>(gitHubAccountCLI->executable())
                                                    : std::optional<QString>()) {}

// The window has closed: nothing of the repository may run on.
AppState::~AppState() {
    if (m_repository)
        m_repository->retire();
}

void AppState::setRepository(std::shared_ptr<RepositoryModel> value) {
    if (m_repository)
        disconnect(m_repository.get(), nullptr, this, nullptr);
    m_repository = std::move(value);
    // A pull-request load refused for want of a login: gh's sign-in may have ended outside the
    // program, so the footer and the pull-request list learn it from a fresh account status.
    // The same when a load succeeds while the account reads signed out: gh was signed in again.
    if (m_repository) {
        connect(m_repository.get(), &RepositoryModel::gitHubAuthenticationFailed, this,
                [account = QPointer<GitHubAccountModel>(m_gitHubAccount)] {
                    if (account)
                        account->refresh();
                });
        connect(m_repository.get(), &RepositoryModel::gitHubAnswered, this,
                [account = QPointer<GitHubAccountModel>(m_gitHubAccount)] {
                    using Kind = GitHubAccountModel::Status::Kind;
                    const Kind kind = account ? account->status().kind() : Kind::Checking;
                    if (kind == Kind::SignedOut || kind == Kind::Invalid)
                        account->refresh();
                });
    }
    emit repositoryChanged();
}

void AppState::setIsShowingOpenPanel(bool value) {
    if (m_isShowingOpenPanel == value)
        return;
    m_isShowingOpenPanel = value;
    emit isShowingOpenPanelChanged();
}

void AppState::setErrorMessage(const std::optional<QString>& value) {
    if (m_errorMessage == value)
        return;
    m_errorMessage = value;
    emit errorMessageChanged();
}

void AppState::setIsShowingGitHubSignIn(bool value) {
    if (m_isShowingGitHubSignIn == value)
        return;
    m_isShowingGitHubSignIn = value;
    emit isShowingGitHubSignInChanged();
}

void AppState::setHelpTopic(HelpTopic value) {
    if (m_helpTopic == value)
        return;
    m_helpTopic = value;
    emit helpTopicChanged();
}

void AppState::setRecentRepositories(const QStringList& value) {
    if (m_recentRepositories == value)
        return;
    m_recentRepositories = value;
    emit recentRepositoriesChanged();
}

void AppState::setHasLoadedRecentRepositories(bool value) {
    if (m_hasLoadedRecentRepositories == value)
        return;
    m_hasLoadedRecentRepositories = value;
    emit hasLoadedRecentRepositoriesChanged();
}

QCoro::Task<> AppState::openRepository(QString folder) {
    QPointer<AppState> guard(this);
    // The load started at launch goes with the first opening, whichever it is: it ends with this
    // frame unless the model opened here adopts it.
    HistoryLoadAhead loadStartedAhead = std::exchange(m_loadStartedAhead, {});
    QString output;
    std::optional<QString> failure;
    try {
        const QStringList gitArguments{u"rev-parse"_s, u"--show-toplevel"_s};
        const GitClient probe(folder);
        output = co_await probe.run(gitArguments, std::nullopt, ExitCodes::onlyZero);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!guard)
        co_return;

    if (failure) {
        forgetRecentRepository(folder);
        setErrorMessage(u"“"_s + lastPathComponent(folder) + u"” doesn’t appear to be a Git repository."_s +
                        u"\n\n"_s + *failure);
        co_return;
    }

    const QString root = output.trimmed();
    const std::shared_ptr<RepositoryModel> model =
        m_repositoryGitHubExecutable ? RepositoryModel::create(root, *m_repositoryGitHubExecutable)
                                     : RepositoryModel::create(root);
    model->offerHistoryLoadAhead(std::move(loadStartedAhead));
    if (m_repository)
        m_repository->retire();
    // The watch is set up beside the four loads, which ask git side by side, and before the
    // window is built for the model, so the history's git runs while the window is made. Begun
    // first, the watch's setup notes the ref files before the loads read them and compares them
    // once the watch is up, and the working copy is read once it is: a change made meanwhile
    // still shows. Each load first waits for git started here (the one started at launch, for
    // the note it is compared with), so each assigns its result after the window has switched
    // to the model.
    QCoro::Task<> watching = model->startWatching();
    QCoro::Task<> history = model->loadHistory();
    QCoro::Task<> refs = model->loadRefs();
    QCoro::Task<> workingCopy = model->loadWorkingCopy();
    QCoro::Task<> stashes = model->loadStashes();
    setRepository(model);
    {
        QSettings store = settings();
        store.setValue(lastRepositoryKey, root);
    }
    rememberRecentRepository(model->url());

    co_await history;
    co_await refs;
    co_await workingCopy;
    co_await stashes;
    // A later open that replaces this model, or the state's end, retires it and stops its watch.
    co_await watching;
}

HistoryLoadAhead AppState::startRestoringAhead() {
    const QString last = settings().value(lastRepositoryKey).toString();
    if (last.isEmpty() || !QFileInfo::exists(last))
        return {};
    // The last path is the work tree's root as git printed it, which is the folder the opened
    // model's loads run in; the first history load of a new model shows all refs.
    return HistoryLoadAhead::start(
        last,
        RepositoryModel::historyArguments(SidebarSelection::history(), RepositoryModel::defaultHistoryLimit),
        RepositoryModel::defaultHistoryLimit);
}

void AppState::setLoadStartedAhead(HistoryLoadAhead load) {
    m_loadStartedAhead = std::move(load);
}

QCoro::Task<> AppState::restoreLastRepository() {
    loadRecentRepositories();
    const QString last = settings().value(lastRepositoryKey).toString();
    if (m_repository || last.isEmpty() || !QFileInfo::exists(last)) {
        // Nothing to restore: nobody will take the launch's load.
        m_loadStartedAhead = {};
        co_return;
    }
    co_await openRepository(last);
}

void AppState::loadRecentRepositories() {
    if (m_hasLoadedRecentRepositories)
        return;
    // Set before the list is read, so a slot that reacts to a signal by asking for the list again
    // returns at once.
    setHasLoadedRecentRepositories(true);
    QSettings store = settings();
    QStringList paths = store.value(recentRepositoriesKey).toStringList();
    // With no stored list, the last opened repository becomes its only entry.
    if (paths.isEmpty()) {
        const QString last = store.value(lastRepositoryKey).toString();
        if (last.isEmpty()) {
            setRecentRepositories({});
            return;
        }
        paths = {last};
    }
    setRecentRepositories(paths.mid(0, recentRepositoriesLimit));
}

void AppState::rememberRecentRepository(const QString& folder) {
    // Must come first: saving a list that was never loaded would overwrite the stored entries with
    // this one alone.
    loadRecentRepositories();
    const QString key = standardized(folder);
    // Removing before prepending moves a known folder to the front instead of listing it twice:
    // with "/a" and "/b" stored, remembering "/b/" gives "/b", "/a".
    m_recentRepositories.removeIf([&](const QString& entry) { return standardized(entry) == key; });
    m_recentRepositories.prepend(key);
    while (m_recentRepositories.size() > recentRepositoriesLimit)
        m_recentRepositories.removeLast();
    emit recentRepositoriesChanged();
    saveRecentRepositories();
}

void AppState::forgetRecentRepository(const QString& folder) {
    loadRecentRepositories();
    const QString key = standardized(folder);
    m_recentRepositories.removeIf([&](const QString& entry) { return standardized(entry) == key; });
    // The list is edited in place, bypassing the setter, so the signal is sent by hand, even if no
    // entry matched.
    emit recentRepositoriesChanged();
    saveRecentRepositories();
}

void AppState::saveRecentRepositories() {
    QSettings store = settings();
    store.setValue(recentRepositoriesKey, m_recentRepositories);
}

void AppState::clearRecentRepositories() {
    // Marks the list as loaded, or a later loadRecentRepositories() would bring the last
    // repository back as an entry.
    setHasLoadedRecentRepositories(true);
    setRecentRepositories({});
    saveRecentRepositories();
}

QString AppState::displayName(const QString& folder) const {
    const QString name = lastPathComponent(folder);
    const auto sameName =
        std::count_if(m_recentRepositories.cbegin(), m_recentRepositories.cend(),
                      [&](const QString& entry) { return lastPathComponent(entry) == name; });
    // The count includes the folder's own entry, so two means a clash. With "/work/api" and
    // "/home/api" listed, the first is shown as "api — work".
    if (sameName < 2)
        return name;
    return name + u" — "_s + lastPathComponent(QFileInfo(standardized(folder)).path());
}
