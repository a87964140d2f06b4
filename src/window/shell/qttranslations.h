// Qt's own texts (dialog buttons, the file dialog, its errors) in Chinese, like the window's.
#pragma once

namespace kvt {

// Installs Qt's zh_CN catalogue from Qt's translations folder, or from "translations" beside
// the program (a copy made with windeployqt). False when neither holds it: Qt's texts stay English.
bool InstallQtTranslations();
// Takes Qt's catalogue out again: its texts are English then.
void RemoveQtTranslations();

} // namespace kvt
