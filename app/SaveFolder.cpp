/*
 * Chooses the writable documents folder when it is an existing directory, else home.
 */
#include "app/SaveFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString DefaultSaveFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}
