#pragma once

#include <QString>

// The folder a save dialog opens in until the operator has saved somewhere in this session: the
// user's documents folder, or the home folder where there is no such folder.
QString DefaultSaveFolder();
