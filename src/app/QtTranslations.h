#pragma once

namespace rorizu {

// Qt's own texts (the file dialogs' labels and buttons, the message boxes' buttons) in the
// language of the system's locale, from the translations Qt installs (Debian's
// qt6-translations-l10n). The player's own texts are its own and need none. Nothing when Qt has
// no translation for the language.
void InstallQtTranslations();

}  // namespace rorizu
