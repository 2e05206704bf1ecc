/*
 * Stores support folders as rows of a list widget and reads their paths back in row order.
 */
#include "ui/support_list_item.h"

#include <QListWidget>

namespace launchwright {

// Appends a row even for a folder already listed; lists_support_folder() can tell beforehand.
void append_support_folder(QListWidget *list, const Path &folder)
{
    const QString &path_text = folder.text();
    auto *item = new QListWidgetItem(folder.final_name());
    item->setData(Qt::UserRole, path_text);
    item->setToolTip(path_text);
    list->addItem(item);
}

bool lists_support_folder(const QListWidget *list, const QString &path_text)
{
    // The match is exact and case-sensitive, so `path_text` must be spelled as Path::text() gave
    // it.
    return support_folder_paths(list).contains(path_text);
}

QStringList support_folder_paths(const QListWidget *list)
{
    QStringList paths;
    for (int row = 0; row < list->count(); ++row)
        paths << list->item(row)->data(Qt::UserRole).toString();
    return paths;
}

} // namespace launchwright
