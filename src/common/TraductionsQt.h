// Qt's own texts (file, folder and colour dialogs, standard buttons, text menus) in French, as
// every other text of the program.
#pragma once

namespace TraductionsQt {

// Installs Qt's French translations on the application. False when they are not installed (the
// dialogs then keep Qt's English texts); the program goes on either way.
bool installer();

}  // namespace TraductionsQt
