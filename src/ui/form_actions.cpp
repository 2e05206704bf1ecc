#include "main_window.h"

namespace launchwright {

void MainWindow::_pick_binary() {}
void MainWindow::_pick_icon() {}
void MainWindow::_pick_parent() {}
void MainWindow::_add_support_folder() {}
void MainWindow::_remove_support_folders() {}
void MainWindow::_clear_form() {}

} // namespace launchwright
