#pragma once

#include "model/ModelTypes.h"

#include <QDialog>
#include <memory>

class RepositoryModel;

// The dialog for a sheet request: window-modal; closing it is the caller's cue to clear the
// request.
QDialog* makeRepositorySheet(const RepositorySheet& sheet, std::shared_ptr<RepositoryModel> model,
                             QWidget* parent);
