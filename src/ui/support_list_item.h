#pragma once

#include "deploy/system/path.h"

#include <QStringList>

class QListWidget;

namespace launchwright {

// The support-folder list's items: the folder's final name as the text, its
// resolved path as Qt::UserRole data and as the tool tip. The data is the one
// place the window keeps the path; these functions are the one place that
// writes and reads it.
void append_support_folder(QListWidget *list, const Path &folder);
bool lists_support_folder(const QListWidget *list, const QString &path_text);
QStringList support_folder_paths(const QListWidget *list);

} // namespace launchwright
