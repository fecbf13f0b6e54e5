#pragma once

#include "model/ModelTypes.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class RepositoryModel;

// The dialog for a sheet request: window-modal; closing it is the caller's cue to clear the
// request. The action button closes it first and then starts the model operation.
QDialog* makeRepositorySheet(const RepositorySheet& sheet, std::shared_ptr<RepositoryModel> model,
                             QWidget* parent);

// Whether a branch or tag name may be passed on (after trimming white space at both ends): not
// empty, no space, no "..", not starting with "-", not ending with "/" or ".lock". Git checks the rest.
bool isValidRefName(const QString& name);

// The common frame of the sheets: a title, the form, and Cancel and the action button at the
// trailing edge. The action button is the default button and is disabled while the input is
// invalid, which also makes Return do nothing.
class SheetScaffold : public QDialog {
    Q_OBJECT
public:
    SheetScaffold(const QString& title, const QString& actionTitle, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* actionButton() const { return m_action; }
    bool canSubmit() const;

protected:
    // A grouped form section; sections are stacked in the order added.
    QFormLayout* addSection();
    // A note under the last added section (caption font, secondary style); hidden at first.
    QLabel* addSectionFooter();
    void setCanSubmit(bool canSubmit);
    // Called after the sheet has closed from its action button.
    virtual void submit() = 0;

private:
    QLabel* m_title;
    QVBoxLayout* m_sections;
    QPushButton* m_cancel;
    QPushButton* m_action;
};

// A multi-line text field that grows with its text between a least and a most number of lines.
class GrowingTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    GrowingTextEdit(int minimumLines, int maximumLines, QWidget* parent = nullptr);

private:
    void fitHeight();

    int m_minimumLines;
    int m_maximumLines;
};

class NewBranchSheet : public SheetScaffold {
    Q_OBJECT
public:
    NewBranchSheet(std::shared_ptr<RepositoryModel> model, std::optional<QString> startPoint,
                   QWidget* parent = nullptr);

    QLineEdit* nameField() const { return m_name; }
    QLabel* basedOnLabel() const { return m_basedOn; }
    QCheckBox* checkoutToggle() const { return m_checkout; }

protected:
    void submit() override;

private:
    void updateBasedOn();

    std::shared_ptr<RepositoryModel> m_model;
    std::optional<QString> m_startPoint;
    QLineEdit* m_name;
    QLabel* m_basedOn;
    QCheckBox* m_checkout;
};

class NewTagSheet : public SheetScaffold {
    Q_OBJECT
public:
    NewTagSheet(std::shared_ptr<RepositoryModel> model, QString target, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return m_name; }
    QLabel* commitLabel() const { return m_commit; }
    QPlainTextEdit* messageField() const { return m_message; }

protected:
    void submit() override;

private:
    std::shared_ptr<RepositoryModel> m_model;
    QString m_target;
    QLineEdit* m_name;
    QLabel* m_commit;
    QPlainTextEdit* m_message;
};

class StashSheet : public SheetScaffold {
    Q_OBJECT
public:
    explicit StashSheet(std::shared_ptr<RepositoryModel> model, QWidget* parent = nullptr);

    QLineEdit* messageField() const { return m_message; }
    QCheckBox* includeUntrackedToggle() const { return m_includeUntracked; }

protected:
    void submit() override;

private:
    std::shared_ptr<RepositoryModel> m_model;
    QLineEdit* m_message;
    QCheckBox* m_includeUntracked;
};

class CreatePullRequestSheet : public SheetScaffold {
    Q_OBJECT
public:
    explicit CreatePullRequestSheet(std::shared_ptr<RepositoryModel> model, QWidget* parent = nullptr);

    QLabel* fromLabel() const { return m_from; }
    QComboBox* basePicker() const { return m_base; }
    QLabel* pushNote() const { return m_pushNote; }
    QLineEdit* titleField() const { return m_titleField; }
    QPlainTextEdit* descriptionField() const { return m_description; }
    QCheckBox* draftToggle() const { return m_draft; }
    // True once the default base and title have been filled in.
    bool hasLoadedDefaults() const { return m_hasLoadedDefaults; }

    // Fills in the base options, the default base and, when no title was typed, the last subject.
    QCoro::Task<> loadDefaults();

protected:
    void showEvent(QShowEvent* event) override;
    void submit() override;

private:
    QString currentBranchName() const;
    void update();

    std::shared_ptr<RepositoryModel> m_model;
    QLabel* m_from;
    QComboBox* m_base;
    QLabel* m_pushNote;
    QLineEdit* m_titleField;
    GrowingTextEdit* m_description;
    QCheckBox* m_draft;
    bool m_hasStartedLoading = false;
    bool m_hasLoadedDefaults = false;
};
