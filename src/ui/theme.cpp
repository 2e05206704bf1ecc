#include "main_window.h"

namespace launchwright {

void MainWindow::_apply_theme() {}

} // namespace launchwright
